// The screen in the sharp look as a video's YUV 4:2:0 planes, BT.601 with its limited range,
// without working out the enlarged picture's colours first: the 256 colours are made Y, Cb and
// Cr once, when they change, and the scaler's runs and blends are taken in those. A sample is
// within 1 of the exact conversion of the scaler's own picture, whose blends round each of red,
// green and blue down; each chroma sample is the mean of its four pixels.
#pragma once

#include "scaler.h"

#include <array>
#include <cstdint>
#include <vector>

namespace record {

class YuvScaler {
  public:
    // At width x height, both even, at least the screen's.
    YuvScaler(int width, int height);
    // planes: Y (width x height), Cb and Cr (a quarter each), each row pitch[k] bytes apart.
    void draw(const std::uint8_t* screen, const std::uint32_t* colours,
              std::uint8_t* const planes[3], const int pitch[3]);

    // Sixteen bytes of a row made from the sixteen of another from `first` on.
    struct Sixteen {
        int first;
        std::array<std::uint8_t, 16> lanes;
    };

  private:
    // Y, Cb and Cr of each run in 64ths: sums of four stay within 16 bits.
    using Values = std::array<std::vector<std::uint16_t>, 3>;
    // A target row: its Y, and the Cb and Cr of its runs.
    struct Row {
        int key = -1; // source row and weight of the one below
        std::vector<std::uint8_t> y;
        std::array<std::vector<std::uint16_t>, 2> chroma;
    };
    const Values& run_values(const std::uint8_t* screen, int row);
    const Row& target_row(const std::uint8_t* screen, int y, const Row* keep);
    void chroma_row(const std::uint16_t* upper, const std::uint16_t* lower, std::uint8_t* out);

    int width_, height_;
    displays::ScaleAxis rows_;
    displays::Runs runs_; // the columns' runs, as the scaler makes them
    // Where the processor has byte shuffles and every sixteen fit, the 16-bit values of eight
    // columns at a time: a row's Y from its runs', and each chroma column's first and second.
    std::vector<Sixteen> y_shuffles_;
    std::array<std::vector<Sixteen>, 2> chroma_shuffles_;
    std::array<std::uint32_t, 256> colours_{};
    // Of colours_, each Y, Cb, Cr and a fourth that fills a load of eight bytes.
    std::array<std::array<std::uint16_t, 4>, 256> table_{};
    std::array<Values, 2> run_values_; // of two source rows, by parity
    std::array<int, 2> run_values_row_{};
    Values blended_;
    std::array<Row, 2> target_rows_;
};

} // namespace record
