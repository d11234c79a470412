#include "look.h"

#include <algorithm>

namespace record {

bool Look::take(const pc::BYTE* pixels, const pc::BYTE* dac) {
    if (kept_ && std::equal(pixels_.begin(), pixels_.end(), pixels) &&
        std::equal(dac_.begin(), dac_.end(), dac))
        return false;
    std::uint32_t colour[256];
    pc::dac_colours(dac, colour);
    for (int i = 0; i < pc::frame_buffer_size; ++i)
        candidate_[i] = colour[pixels[i]];
    bool changed = !kept_ || candidate_ != rgb_;
    kept_ = true;
    // The newest bytes, so that the frames after this one are recognised by them.
    std::copy_n(pixels, pixels_.size(), pixels_.begin());
    std::copy_n(dac, dac_.size(), dac_.begin());
    if (changed)
        rgb_.swap(candidate_);
    return changed;
}

} // namespace record
