// What a viewer sees of a frame: its pixels through the DAC. Two frames with the same look
// show the same picture, whatever their bytes.
#pragma once

#include "shown_screen.h"

#include <array>
#include <cstdint>

namespace record {

class Look {
  public:
    // True when the frame looks different from the look kept, which it then becomes. A frame
    // with the same bytes is recognised before any conversion.
    bool take(const pc::BYTE* pixels, const pc::BYTE* dac);

  private:
    using Rgb = std::array<std::uint32_t, pc::frame_buffer_size>;
    bool kept_ = false;
    std::array<pc::BYTE, pc::frame_buffer_size> pixels_;
    std::array<pc::BYTE, 768> dac_;
    Rgb rgb_, candidate_;
};

} // namespace record
