// The screen as a monitor shows it: video memory through the DAC, each 6-bit intensity widened
// to the 8 bits of a colour.
#pragma once

#include "vga.h"

#include <array>
#include <cstdint>

namespace pc {

// A 6-bit DAC intensity as the 8-bit value a monitor shows.
inline BYTE dac_to_8bit(BYTE v) {
    return static_cast<BYTE>((v << 2) | (v >> 4));
}
// 320 x 200 pixels through the DAC, 3 bytes each.
void frame_to_rgb(const BYTE* frame, const BYTE* dac, BYTE* rgb);
// The 256 registers as a monitor shows them, each 0x00RRGGBB.
void dac_colours(const BYTE* dac, std::uint32_t* colours);

// The screen as a display last showed it: video memory and the DAC, all black in text mode,
// where the graphics screen is gone.
struct ShownScreen {
    int mode = -1;
    std::array<BYTE, frame_buffer_size> pixels{};
    std::array<BYTE, 768> dac{};
    // Takes the screen as the VGA holds it now; false when it looks as it did.
    bool update();
};

} // namespace pc
