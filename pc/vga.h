// What the displays and the tests see of the VGA: the frame buffer, the DAC and the mode. The
// program itself reaches the VGA only through pc.h.
#pragma once

#include "pc.h"

namespace pc {

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int frame_buffer_size = screen_width * screen_height;
constexpr int dac_size = 256 * 3;

int video_mode();
const BYTE* frame_buffer();  // the first 64,000 bytes of segment A000h
const BYTE* dac_registers(); // 256 x (red, green, blue), 6 bits each

} // namespace pc
