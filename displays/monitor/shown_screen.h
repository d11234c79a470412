// The screen as a monitor shows it: video memory through the DAC, each 6-bit intensity widened
// to the 8 bits of a colour.
#pragma once

#include "vga.h"

#include <array>
#include <cstdint>

namespace displays {

// The 256 registers as a monitor shows them, each 0x00RRGGBB.
void dac_colours(const pc::BYTE* dac, std::uint32_t* colours);
inline pc::BYTE red(std::uint32_t colour) {
    return static_cast<pc::BYTE>(colour >> 16);
}
inline pc::BYTE green(std::uint32_t colour) {
    return static_cast<pc::BYTE>(colour >> 8);
}
inline pc::BYTE blue(std::uint32_t colour) {
    return static_cast<pc::BYTE>(colour);
}

// The screen as a display last showed it: video memory, the DAC and its colours, all black in
// text mode, where the graphics screen is gone.
struct ShownScreen {
    int mode = -1;
    std::array<pc::BYTE, pc::frame_buffer_size> pixels{};
    std::array<pc::BYTE, pc::dac_size> dac{};
    std::array<std::uint32_t, 256> colours{}; // the DAC's, worked out only when it changes
    std::array<bool, 256> held{true};         // the indices that pixels hold
    // Counts the changes of what a viewer sees, the pixels through the colours: bytes that
    // change and show the same picture leave it as it is.
    std::int64_t appearance = 0;
    // Takes the screen as the VGA holds it now; false when its bytes are as they were.
    bool update();
};

} // namespace displays
