// The window program's choices, made before the intro opens its window, and what the window
// shows, for measurements.
#pragma once

#include "scaler.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace pc::window {

constexpr int min_width = 320;
constexpr int min_height = 240;

struct Settings {
    bool fullscreen = false;
    int width = 960, height = 720; // the window's size at the start
    Look look = Look::sharp;
    std::filesystem::path screenshots = "."; // where Ctrl+F5 writes taviro-0001.png, ...
    const std::uint32_t* icon = nullptr;     // icon_size x icon_size pixels of 0xAARRGGBB
    int icon_size = 0;
};

// Takes effect when the intro opens the window.
void configure(const Settings& settings);

// Called at each frame the window reaches, right after it is shown (redrawn if anything
// changed): its number and the moment, in nanoseconds on the display clock. A frame that passes
// while the program is busy is not reached, so its number is missing.
void on_frame_shown(std::function<void(std::int64_t frame, std::int64_t shown_ns)> observer);

} // namespace pc::window
