// What the window shows, for measurements: a program linked with the window display can have
// each shown frame reported. The intro itself never asks.
#pragma once

#include <cstdint>
#include <functional>

namespace pc::window {

// Called right after a changed frame is shown: its frame number and the moment it was shown,
// in nanoseconds on the display clock.
void on_frame_shown(std::function<void(std::int64_t frame, std::int64_t shown_ns)> observer);

} // namespace pc::window
