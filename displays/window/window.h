// The window program's choices, made before the intro opens its window, and what the window
// shows, for measurements.
#pragma once

#include "scaler.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace pc::window {

constexpr int min_width = 320;
constexpr int min_height = 240;

struct Settings {
    std::string title = "TAVIRO";
    bool fullscreen = false;
    int width = 960, height = 720; // the window's size at the start, out of full screen
    Look look = Look::sharp;
    std::filesystem::path screenshots = "."; // where Ctrl+F5 writes taviro-0001.png, ...
    const std::uint32_t* icon = nullptr;     // icon_size x icon_size pixels of 0xAARRGGBB
    int icon_size = 0;
};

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

} // namespace pc::window
