// The display's clock: mode 13h's 70.086 frames a second, each beginning with its retrace.
#pragma once

#include <cstdint>

namespace pc {

constexpr double refresh_hz = 70.086;       // mode 13h: 25.175 MHz / (800 x 449)
constexpr std::int64_t retrace_ns = 63'550; // two of the frame's 449 scan lines

// Frame k begins, with its retrace, at frame_boundary(k) ns.
std::int64_t frame_boundary(std::int64_t frame);
std::int64_t frame_at(std::int64_t ns); // the frame running at that moment

} // namespace pc
