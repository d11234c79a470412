/*
 * Stores one pixel at y * 320 + x, cut to 16 bits: x 0, y 205 gives 65600, hence offset 64.
 */
#include "vga256.h"

#include "pc.h"

void putpixel256(std::uint16_t x, std::uint16_t y, BYTE colour) {
    pc::far_join(pc::video_segment, static_cast<std::uint16_t>(y * 320 + x))[0] = colour;
}
