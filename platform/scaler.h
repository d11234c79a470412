// How a VGA monitor enlarges the 320 x 200 screen onto any window: each window pixel shows
// the screen pixel it lies in, or, where it straddles two, a blend weighted by how much of it
// each covers. Every screen row and column so keeps the same size (no uneven rows), and at a
// whole-multiple size the picture stays perfectly sharp.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Per target position: the source position it starts in, and the weight (0 to 256) of the
// source position after it.
struct ScaleAxis {
    std::vector<int> index;
    std::vector<int> weight;
};
ScaleAxis scale_axis(int source_size, int target_size);

// Pixels are 0x00RRGGBB. dest has rows.index.size() rows of cols.index.size() pixels, each row
// dest_pitch pixels apart.
void scale_picture(const std::uint32_t* source, int source_width, const ScaleAxis& cols,
                   const ScaleAxis& rows, std::uint32_t* dest, int dest_pitch);

} // namespace pc
