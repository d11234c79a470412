// The SDL2 window: the display of a program that shows the PC's screen on the desktop, paced as
// a VGA monitor (70.086 frames a second). The window opens when the program sets mode 13h, and
// every wait of the PC (a retrace, delay_frames, getch) shows the frames due and takes input.
// Keys that give characters, and a mouse click (Enter), go to getch; the window keeps these:
//   Alt+Enter           full screen on and off
//   Ctrl+F5             the screen as shown into the screenshot folder, PREFIX-NNNN.png
//   Ctrl+C, Ctrl+Break  the program asked to end, as by SIGINT
//   Ctrl+Q              the program asked to end, as by closing the window
// How the program ends, and whether its atexit handlers and static destructors run:
//   the window closed, Ctrl+Q  exit(0) at the next wait                       they run
//   Ctrl+C, Ctrl+Break, SIGINT exit(130) at the next wait                     they run
//   a second SIGINT before it  _exit(130) at once, after on_interrupt's call  they do not
//   no display to open on      exit(1), one line on standard error           they run
//   the display lost, or the   _exit(1) at once, one line on standard error  they do not
//   window destroyed by another program
// Each "at the next wait" goes through Settings::on_end_request when the program set one.
// The window takes SIGINT's handler when it opens.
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

// Called when a second SIGINT ends the program at once, from the signal handler, right before
// the end: it may do only async-signal-safe work.
void on_interrupt(void (*last)());

// Shuts SDL down, closing the window, then exit(status): atexit handlers and static destructors
// run. For a program's on_end_request, as the window's own ends do.
[[noreturn]] void end(int status);

// Called at each frame the window reaches, right after it is shown (redrawn if anything
// changed): its number and the moment, in nanoseconds on the display clock. A frame that passes
// while the program is busy is not reached, so its number is missing.
void on_frame_shown(std::function<void(std::int64_t frame, std::int64_t shown_ns)> observer);

} // namespace displays::window
