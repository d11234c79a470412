// How a VGA monitor enlarges the 320 x 200 screen onto any window: each window pixel shows
// the screen pixel it lies in, or, where it straddles two, a blend weighted by how much of it
// each covers. Every screen row and column so keeps the same size (no uneven rows), and at a
// whole-multiple size the picture stays perfectly sharp. Two plainer looks are offered beside
// it: every window pixel showing the one screen pixel under its centre, and the same at a whole
// multiple of the screen's height.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace displays {

enum class Look { sharp, nearest, integer };

// Where the screen lies in a window of out_w x out_h pixels, centred with black around: the
// largest 4:3 area (mode 13h fills a VGA monitor's screen, each pixel 1.2 times as tall as it
// is wide), or for the integer look the largest whole multiple of 200 rows, 4:3 wide.
struct Area {
    int x, y, w, h;
};
Area picture_area(int out_w, int out_h, Look look);

// Per target position: the source position it starts in, and the weight (0 to 256) of the
// source position after it.
struct ScaleAxis {
    std::vector<int> index;
    std::vector<int> weight;
};
ScaleAxis sharp_axis(int source_size, int target_size); // the sharp look
ScaleAxis nearest_axis(int source_size, int target_size);

// The runs of an axis: the stretches of target positions that show the same source position or
// the same blend of two.
struct Runs {
    // A run that blends two source positions: its number, the first and the second's weight.
    struct Blend {
        int run, index, weight;
    };
    std::vector<int> index; // the source position each run shows, or the first it blends
    std::vector<Blend> blends;
    std::vector<int> target; // the run of each target position
};
Runs runs_of(const ScaleAxis& axis);

// A row of colours made into another, each of its pixels the pixel of the first that index gives,
// the indices never decreasing. Where the processor allows and every eight indices lie within
// eight pixels of the first row, as they do where a row is made longer, eight pixels at a time
// are moved into place by one permutation within a vector register.
class Widening {
  public:
    Widening() = default;
    explicit Widening(std::vector<int> index);
    std::size_t size() const { return index_.size(); }
    // row widened into each of `rows` rows of dest, pitch pixels apart, and next, if given, into
    // the row after them. Each has 8 pixels to spare beyond the last one index gives.
    void operator()(const std::uint32_t* row, std::size_t rows, const std::uint32_t* next,
                    std::uint32_t* dest, std::size_t pitch) const;

    // Eight pixels: the first row's pixel each shows, counted from the first one's.
    struct Eight {
        int first;
        std::array<std::uint8_t, 8> lanes;
    };

  private:
    std::vector<int> index_;
    std::vector<Eight> eights_; // of index_, the whole eights, when widening by eights
};

// A picture of palette indices enlarged as two axes say, everything it needs worked out when it
// is made, so that drawing allocates nothing.
class Scaler {
  public:
    Scaler() = default;
    // The screen onto an area of width x height.
    Scaler(int width, int height, Look look);
    // A picture of source_width indices to a row.
    Scaler(int source_width, ScaleAxis cols, ScaleAxis rows);
    // colours maps the indices to 0x00RRGGBB. dest has as many rows and columns as the axes,
    // each row dest_pitch pixels apart.
    void draw(const std::uint8_t* source, const std::uint32_t* colours, std::uint32_t* dest,
              int dest_pitch);

  private:
    // The colours of source row `row`'s runs, worked out once for each frame.
    const std::uint32_t* run_colours(const std::uint8_t* source, const std::uint32_t* colours,
                                     int row);

    int source_width_ = 0;
    ScaleAxis rows_;
    // Runs: the stretches of target pixels that show the same source pixel or the same blend of
    // two, whatever the row. The runs from the source pixels, by the one each starts in, and
    // those that blend two; the target row from the runs.
    Widening runs_, target_;
    bool runs_are_pixels_ = false; // one run for each source pixel, as at whole multiples
    std::vector<Runs::Blend> blends_;
    // A source row through the palette; the run colours of the last two source rows, by the
    // parity of their number; and two of them blended.
    std::vector<std::uint32_t> source_colours_;
    // Where the processor has AVX-512's byte permutations: the palette as four tables, the
    // first of each colour's bytes, the second, ...
    std::vector<std::uint8_t> planes_;
    std::array<std::vector<std::uint32_t>, 2> run_colours_;
    std::array<int, 2> run_colours_row_{};
    std::vector<std::uint32_t> mixed_;
};

// The same in one call, for a picture drawn once.
void scale_picture(const std::uint8_t* source, int source_width, const std::uint32_t* colours,
                   const ScaleAxis& cols, const ScaleAxis& rows, std::uint32_t* dest,
                   int dest_pitch);
// The screen and 256 colours to width x height pixels.
void scale_screen(const std::uint8_t* screen, const std::uint32_t* colours, int width, int height,
                  Look look, std::uint32_t* dest, int dest_pitch);

} // namespace displays
