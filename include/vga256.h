// The intro's graphics library: mode 13h primitives, PCX pictures and the palette, and the
// Hangul text renderer.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;

// --- Mode 13h screen ----------------------------------------------------------------------

void setvmode(std::int16_t mode);
void putpixel256(std::uint16_t x, std::uint16_t y, BYTE colour);
void fill_box(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, BYTE colour);
void uiswap(std::uint16_t* a, std::uint16_t* b);
void memtomem(std::uint16_t dest_segment, std::uint16_t dest_offset, std::uint16_t src_segment,
              std::uint16_t src_offset, std::uint16_t count, BYTE mode);
void smemtosmem(BYTE* dest, const BYTE* src, std::uint16_t count);
void virtualscreen2(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                    std::uint16_t screen_x, std::uint16_t screen_y, BYTE mode, const BYTE* picture);
void vertical_retrace();
