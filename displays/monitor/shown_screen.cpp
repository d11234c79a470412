/*
 * Keeps a copy of the VGA screen and tells two kinds of change apart: update returns true when the
 * mode, pixels or DAC differ from the copy, while appearance rises only when the colours seen
 * differ. In text mode the copy's DAC is all black, and further calls return false until the mode
 * changes.
 */
#include "shown_screen.h"

#include <cstring>

namespace displays {

using namespace pc;
namespace {

// A 6-bit DAC intensity as the 8-bit value a monitor shows: 0 stays 0 and 63 becomes 255.
std::uint32_t dac_to_8bit(BYTE v) {
    // Repeating the top two bits fills the low ones: 32 gives 128 | 2 = 130.
    return static_cast<std::uint32_t>((v << 2) | (v >> 4));
}

bool look_alike(const BYTE* a, const std::uint32_t* a_colours, const BYTE* b,
                const std::uint32_t* b_colours) {
    for (int i = 0; i < frame_buffer_size; ++i)
        if (a_colours[a[i]] != b_colours[b[i]])
            return false;
    return true;
}

} // namespace

void dac_colours(const BYTE* dac, std::uint32_t* colours) {
    for (int i = 0; i < 256; ++i, dac += 3)
        colours[i] = dac_to_8bit(dac[0]) << 16 | dac_to_8bit(dac[1]) << 8 | dac_to_8bit(dac[2]);
}

bool ShownScreen::update() {
    const bool graphics = video_mode() == 0x13, same_mode = mode == video_mode();
    if (same_mode && !graphics)
        return false;
    const bool same_pixels = std::memcmp(pixels.data(), frame_buffer(), frame_buffer_size) == 0;
    if (same_mode && same_pixels && std::memcmp(dac.data(), dac_registers(), dac.size()) == 0)
        return false;
    static constexpr std::array<BYTE, dac_size> black{};
    const BYTE* now_dac = graphics ? dac_registers() : black.data();
    std::array<std::uint32_t, 256> now_colours = colours;
    if (std::memcmp(dac.data(), now_dac, dac.size()) != 0)
        dac_colours(now_dac, now_colours.data());
    // The same pixels look alike unless a colour that they hold changes.
    bool alike = true;
    // held still describes these pixels, so 256 entries stand in for the whole screen: a new
    // colour 7 that no pixel uses leaves appearance alone.
    if (same_pixels) {
        for (int i = 0; i < 256; ++i)
            alike &= !held[i] || colours[i] == now_colours[i];
    } else {
        // The comparison needs the old pixels, so it comes before the copy.
        alike = look_alike(pixels.data(), colours.data(), frame_buffer(), now_colours.data());
        std::memcpy(pixels.data(), frame_buffer(), frame_buffer_size);
        held.fill(false);
        for (BYTE index : pixels)
            held[index] = true;
    }
    if (!alike)
        ++appearance;
    mode = video_mode();
    std::memcpy(dac.data(), now_dac, dac.size());
    colours = now_colours;
    return true;
}

} // namespace displays
