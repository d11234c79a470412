/*
 * Copies a rectangle of a 320-byte-wide picture to the screen, one memtomem call per row, after
 * putting its corners in order.
 */
#include "vga256.h"

#include "pc.h"

void virtualscreen2(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                    std::uint16_t screen_x, std::uint16_t screen_y, BYTE mode,
                    const BYTE* picture) {
    if (y2 < y1)
        uiswap(&y1, &y2);
    if (x2 < x1)
        uiswap(&x1, &x2);
    // Both edges count: 10 to 19 is 10 bytes, while 0 to 65535 wraps to 0 and copies nothing.
    auto width = static_cast<std::uint16_t>(x2 - x1 + 1);
    std::uint16_t segment = pc::far_segment(picture);
    std::uint16_t offset = pc::far_offset(picture);
    for (std::uint32_t y = y1; y <= y2; ++y)
        memtomem(pc::video_segment,
                 static_cast<std::uint16_t>((screen_y + y - y1) * 320 + screen_x), segment,
                 static_cast<std::uint16_t>(offset + y * 320 + x1), width, mode);
}
