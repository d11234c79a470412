#include "vga256.h"

#include "pc.h"

#include <algorithm>
#include <cstring>

void fill_box(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, BYTE colour) {
    if (y2 < y1)
        uiswap(&y1, &y2);
    if (x2 < x1)
        uiswap(&x1, &x2);
    std::uint16_t width = static_cast<std::uint16_t>(x2 - x1 + 1);
    BYTE* screen = pc::segment_base(pc::video_segment);
    for (std::uint32_t y = y1; y <= y2; ++y) {
        auto offset = static_cast<std::uint16_t>(y * 320 + x1);
        // A run that passes the end of the segment goes on from its offset 0.
        std::uint32_t to_end = std::min<std::uint32_t>(width, pc::segment_size - offset);
        std::memset(screen + offset, colour, to_end);
        std::memset(screen, colour, width - to_end);
    }
}
