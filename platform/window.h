// What the window shows, for measurements: a program linked with the window display can have
// each frame reported as the window reaches it. The intro itself never asks.
#pragma once

#include <cstdint>
#include <functional>

namespace pc::window {

// Called at each frame the window reaches, right after it is shown (redrawn if anything
// changed): its number and the moment, in nanoseconds on the display clock. A frame that passes
// while the program is busy is not reached, so its number is missing.
void on_frame_shown(std::function<void(std::int64_t frame, std::int64_t shown_ns)> observer);

} // namespace pc::window
