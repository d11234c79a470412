#include "shown_screen.h"

#include <cstring>

namespace pc {

void dac_colours(const BYTE* dac, std::uint32_t* colours) {
    for (int i = 0; i < 256; ++i, dac += 3)
        colours[i] = std::uint32_t{dac_to_8bit(dac[0])} << 16 |
                     std::uint32_t{dac_to_8bit(dac[1])} << 8 | dac_to_8bit(dac[2]);
}

bool ShownScreen::update() {
    bool graphics = video_mode() == 0x13;
    if (mode == video_mode() &&
        (!graphics || (std::memcmp(pixels.data(), frame_buffer(), frame_buffer_size) == 0 &&
                       std::memcmp(dac.data(), dac_registers(), dac.size()) == 0)))
        return false;
    mode = video_mode();
    std::memcpy(pixels.data(), frame_buffer(), frame_buffer_size);
    if (graphics)
        std::memcpy(dac.data(), dac_registers(), dac.size());
    else
        dac.fill(0);
    return true;
}

void frame_to_rgb(const BYTE* frame, const BYTE* dac, BYTE* rgb) {
    for (int i = 0; i < frame_buffer_size; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = dac_to_8bit(dac[frame[i] * 3 + c]);
}

} // namespace pc
