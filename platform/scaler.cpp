/*
 * Scaling happens in two steps. scale_axis works out, for one axis, where each target position
 * starts in the source and how much of the next position it takes; scale_picture then applies one
 * such table to the columns and one to the rows. A weight of 0 means a plain copy, and the
 * position at index + 1 is read only for other weights.
 */
#include "scaler.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// Red and blue move together in one multiplication, green in another.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight_b) {
    // The weights add up to 256, so a channel's sum is at most 255 * 256 = 65280 and cannot spill
    // into the channel above it; red's still fits in 32 bits.
    std::uint32_t weight_a = 256 - weight_b;
    std::uint32_t red_blue = ((a & 0xFF00FF) * weight_a + (b & 0xFF00FF) * weight_b) >> 8;
    std::uint32_t green = ((a & 0x00FF00) * weight_a + (b & 0x00FF00) * weight_b) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

void scale_row(const std::uint32_t* source, const ScaleAxis& cols, std::uint32_t* dest) {
    for (std::size_t x = 0; x < cols.index.size(); ++x) {
        int i = cols.index[x];
        dest[x] = cols.weight[x]
                      ? blend(source[i], source[i + 1], static_cast<std::uint32_t>(cols.weight[x]))
                      : source[i];
    }
}

} // namespace

ScaleAxis scale_axis(int source_size, int target_size) {
    // Target pixel t covers source positions [t * S / T, (t + 1) * S / T), counted here in
    // units of 1 / T so that everything stays whole.
    ScaleAxis axis;
    for (long t = 0; t < target_size; ++t) {
        long start = t * source_size, end = start + source_size;
        int index = static_cast<int>(start / target_size);
        long boundary = (index + 1L) * target_size;
        // Widening 2 to 3, t = 1 covers [2, 4): index 0, boundary 3, weight (4 - 3) * 256 / 2 =
        // 128, an even mix.
        int weight = end <= boundary ? 0 : static_cast<int>((end - boundary) * 256 / source_size);
        // The last source position has no successor; weight 0 keeps readers from going past the
        // end.
        if (index + 1 >= source_size)
            weight = 0;
        axis.index.push_back(index);
        axis.weight.push_back(std::min(weight, 256));
    }
    return axis;
}

void scale_picture(const std::uint32_t* source, int source_width, const ScaleAxis& cols,
                   const ScaleAxis& rows, std::uint32_t* dest, int dest_pitch) {
    // Each screen row is widened once; window rows then copy or blend the widened rows.
    std::size_t width = cols.index.size();
    std::vector<std::uint32_t> widened[2] = {std::vector<std::uint32_t>(width),
                                             std::vector<std::uint32_t>(width)};
    int widened_row[2] = {-1, -1};
    auto widen = [&](int row) -> const std::uint32_t* {
        // Neighbouring rows differ in parity, so widening the lower row never overwrites the upper
        // one still in use.
        int slot = row & 1;
        if (widened_row[slot] != row) {
            scale_row(source + row * source_width, cols, widened[slot].data());
            widened_row[slot] = row;
        }
        return widened[slot].data();
    };
    for (std::size_t y = 0; y < rows.index.size(); ++y) {
        std::uint32_t* out = dest + y * dest_pitch;
        const std::uint32_t* upper = widen(rows.index[y]);
        if (!rows.weight[y]) {
            std::memcpy(out, upper, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* lower = widen(rows.index[y] + 1);
        auto weight = static_cast<std::uint32_t>(rows.weight[y]);
        for (std::size_t x = 0; x < width; ++x)
            out[x] = blend(upper[x], lower[x], weight);
    }
}

} // namespace pc
