#include "scaler.h"

#include "vga.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc {
namespace {

constexpr double monitor_aspect = 4.0 / 3.0;

// Red and blue move together in one multiplication, green in another.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight_b) {
    std::uint32_t weight_a = 256 - weight_b;
    std::uint32_t red_blue = ((a & 0xFF00FF) * weight_a + (b & 0xFF00FF) * weight_b) >> 8;
    std::uint32_t green = ((a & 0x00FF00) * weight_a + (b & 0x00FF00) * weight_b) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

// The same blend over whole rows, a byte at a time, which the compiler turns into vector
// arithmetic: no channel carries into the next, as every sum stays below 65,536.
void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight_b,
                std::uint32_t* out, std::size_t width) {
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
    auto* po = reinterpret_cast<std::uint8_t*>(out);
    auto wb = static_cast<std::uint16_t>(weight_b), wa = static_cast<std::uint16_t>(256 - wb);
    for (std::size_t j = 0; j < width * 4; ++j)
        po[j] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[j] * wa + pb[j] * wb) >> 8);
}

// Runs are written 8 pixels at a time, whole vector stores whatever their length, each one
// overwriting what the one before wrote past its end; a widened row has room for that.
constexpr std::size_t spill = 8;

} // namespace

Area picture_area(int out_w, int out_h, Look look) {
    int w = out_w, h = static_cast<int>(std::lround(out_w / monitor_aspect));
    if (h > out_h) {
        h = out_h;
        w = static_cast<int>(std::lround(out_h * monitor_aspect));
    }
    if (look == Look::integer && h >= screen_height) {
        h = h / screen_height * screen_height;
        w = static_cast<int>(std::lround(h * monitor_aspect));
    }
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

ScaleAxis sharp_axis(int source_size, int target_size) {
    // Target pixel t covers source positions [t * S / T, (t + 1) * S / T), counted here in
    // units of 1 / T so that everything stays whole.
    ScaleAxis axis;
    for (long t = 0; t < target_size; ++t) {
        long start = t * source_size, end = start + source_size;
        int index = static_cast<int>(start / target_size);
        long boundary = (index + 1L) * target_size;
        int weight = end <= boundary ? 0 : static_cast<int>((end - boundary) * 256 / source_size);
        if (index + 1 >= source_size)
            weight = 0;
        axis.index.push_back(index);
        axis.weight.push_back(std::min(weight, 256));
    }
    return axis;
}

ScaleAxis nearest_axis(int source_size, int target_size) {
    ScaleAxis axis;
    for (long t = 0; t < target_size; ++t) {
        axis.index.push_back(static_cast<int>((2 * t + 1) * source_size / (2L * target_size)));
        axis.weight.push_back(0);
    }
    return axis;
}

Scaler::Scaler(int width, int height, Look look)
    : Scaler(screen_width,
             look == Look::sharp ? sharp_axis(screen_width, width)
                                 : nearest_axis(screen_width, width),
             look == Look::sharp ? sharp_axis(screen_height, height)
                                 : nearest_axis(screen_height, height)) {}

Scaler::Scaler(int source_width, ScaleAxis cols, ScaleAxis rows)
    : source_width_(source_width), cols_(std::move(cols)), rows_(std::move(rows)) {
    for (std::size_t t = 0; t < cols_.index.size(); ++t) {
        if (!runs_.empty() && runs_.back().index == cols_.index[t] &&
            runs_.back().weight == cols_.weight[t])
            ++runs_.back().count;
        else
            runs_.push_back({cols_.index[t], cols_.weight[t], 1});
    }
    for (auto& row : widened_)
        row.resize(cols_.index.size() + spill);
}

void Scaler::widen_row(const std::uint8_t* source, const std::uint32_t* colours,
                       const std::vector<Run>& runs, std::uint32_t* dest) {
    for (const Run& r : runs) {
        std::uint32_t c = colours[source[r.index]];
        if (r.weight)
            c = blend(c, colours[source[r.index + 1]], static_cast<std::uint32_t>(r.weight));
        for (int j = 0; j < r.count; j += spill)
            for (std::size_t k = 0; k < spill; ++k)
                dest[j + k] = c;
        dest += r.count;
    }
}

const std::uint32_t* Scaler::widened(const std::uint8_t* source, const std::uint32_t* colours,
                                     int row) {
    std::size_t slot = row & 1;
    if (widened_row_[slot] != row) {
        widen_row(source + row * source_width_, colours, runs_, widened_[slot].data());
        widened_row_[slot] = row;
    }
    return widened_[slot].data();
}

// Each source row is widened once; target rows then copy or blend the widened rows.
void Scaler::draw(const std::uint8_t* source, const std::uint32_t* colours, std::uint32_t* dest,
                  int dest_pitch) {
    std::size_t width = cols_.index.size();
    widened_row_ = {-1, -1};
    for (std::size_t y = 0; y < rows_.index.size(); ++y) {
        std::uint32_t* out = dest + y * dest_pitch;
        const std::uint32_t* upper = widened(source, colours, rows_.index[y]);
        if (!rows_.weight[y])
            std::memcpy(out, upper, width * sizeof(std::uint32_t));
        else
            blend_rows(upper, widened(source, colours, rows_.index[y] + 1),
                       static_cast<std::uint32_t>(rows_.weight[y]), out, width);
    }
}

void scale_picture(const std::uint8_t* source, int source_width, const std::uint32_t* colours,
                   const ScaleAxis& cols, const ScaleAxis& rows, std::uint32_t* dest,
                   int dest_pitch) {
    Scaler(source_width, cols, rows).draw(source, colours, dest, dest_pitch);
}

void scale_screen(const std::uint8_t* screen, const std::uint32_t* colours, int width, int height,
                  Look look, std::uint32_t* dest, int dest_pitch) {
    Scaler(width, height, look).draw(screen, colours, dest, dest_pitch);
}

} // namespace pc
