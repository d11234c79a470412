// The SDL2 window: the display of a program that shows the PC's screen on the desktop, paced as
// a VGA monitor (70.086 frames a second). The window opens when the program sets mode 13h, and
// every wait of the PC (a retrace, delay_frames, getch) shows the frames due and takes input.
// Keys that give characters, and a mouse click (Enter), go to getch; the window keeps these:
//   Alt+Enter           full screen on and off
//   Ctrl+F5             the screen as shown into the screenshot folder, PREFIX-NNNN.png
//   Ctrl+C, Ctrl+Break  the program ends at once, with status 0, as SIGINT ends it
//   Ctrl+Q              the program ends with status 0, as closing the window ends it
// Closing the window ends the program with status 0 (through exit); a lost display or a window
// destroyed by another program ends it with status 1 and one line on standard error, and so
// does a display that cannot be opened.
#pragma once

#include "window_settings.h"

#include <cstdint>
#include <functional>

namespace displays::window {

// Takes effect when the program sets the graphics mode, which opens the window. A size larger
// than the screen's usable area is reduced to it, with a warning line.
void configure(const Settings& settings);

// Called on the main thread when the window opens and whenever full screen or the size out of
// full screen changes, with the settings as they then are.
void on_settings_changed(std::function<void(const Settings&)> observer);

// Called when Ctrl+C, Ctrl+Break or SIGINT ends the program, from the signal handler, right
// before the end: it may do only async-signal-safe work.
void on_interrupt(void (*last)());

// Called at each frame the window reaches, right after it is shown (redrawn if anything
// changed): its number and the moment, in nanoseconds on the display clock. A frame that passes
// while the program is busy is not reached, so its number is missing.
void on_frame_shown(std::function<void(std::int64_t frame, std::int64_t shown_ns)> observer);

} // namespace displays::window
