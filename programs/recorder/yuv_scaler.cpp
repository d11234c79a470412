#include "yuv_scaler.h"

#include "shown_screen.h"
#include "vga.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace record {
namespace {

using Sixteen = YuvScaler::Sixteen;

constexpr int fraction = 64; // of the values kept
constexpr int spare = 16;    // elements past a row's end, for a shuffle's whole load

// The scaler rounds each of red, green and blue of a blend down, which takes 0.43 from its Y on
// the whole (219 / 255 of half a step) and nothing from Cb and Cr: taken here too, a pixel
// blended twice stays within 1.
constexpr std::array<int, 3> rounded_down = {27, 0, 0};

// The blend of the scaler, weight_b 1 to 255, of values of plane k: in 16 bits, the step from a
// to b as the high half of a product, which vector arithmetic takes eight or sixteen at a time.
inline std::uint16_t mix(std::uint16_t a, std::uint16_t b, int weight_b, int k) {
    auto twice = static_cast<std::int16_t>((b - a) * 2);
    auto step = static_cast<std::int16_t>((twice * static_cast<std::int16_t>(weight_b << 7)) >> 16);
    return static_cast<std::uint16_t>(a + step - rounded_down[k]);
}
__attribute__((target_clones("avx2", "default"))) void
mix_rows(const std::uint16_t* __restrict a, const std::uint16_t* __restrict b, int weight_b, int k,
         std::uint16_t* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = mix(a[i], b[i], weight_b, k);
}

// Y, Cb and Cr of each run's pixel, with AVX2 (where the processor has it) in vector gathers.
__attribute__((target_clones("avx2", "default"))) void
look_up(const std::uint8_t* __restrict pixels, const int* __restrict index,
        const std::array<std::uint16_t, 4>* __restrict table, std::uint16_t* __restrict y,
        std::uint16_t* __restrict cb, std::uint16_t* __restrict cr, std::size_t n) {
    for (std::size_t run = 0; run < n; ++run) {
        const auto& yuv = table[pixels[index[run]]];
        y[run] = yuv[0], cb[run] = yuv[1], cr[run] = yuv[2];
    }
}

// BT.601's Y, Cb and Cr of a colour, in the limited range, in 64ths.
std::array<std::uint16_t, 4> yuv_of(std::uint32_t colour) {
    constexpr double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    double r = displays::red(colour) / 255.0, g = displays::green(colour) / 255.0,
           b = displays::blue(colour) / 255.0;
    double y = kr * r + kg * g + kb * b;
    double values[3] = {16 + 219 * y, 128 + 112 * (b - y) / (1 - kb),
                        128 + 112 * (r - y) / (1 - kr)};
    std::array<std::uint16_t, 4> fixed{};
    for (int k = 0; k < 3; ++k)
        fixed[k] = static_cast<std::uint16_t>(std::lround(values[k] * fraction));
    return fixed;
}

// Each element of out (of `element` bytes) the element of the row that index gives, in sixteens
// of bytes; none when a sixteen would reach past its load.
std::vector<Sixteen> shuffles(const std::vector<int>& index, int element) {
    std::vector<Sixteen> sixteens;
    std::size_t per = 16 / element;
    for (std::size_t x = 0; x + per <= index.size(); x += per) {
        Sixteen s{index[x], {}};
        for (std::size_t k = 0; k < 16; ++k) {
            int lane = (index[x + k / element] - s.first) * element + static_cast<int>(k) % element;
            if (lane > 15)
                return {};
            s.lanes[k] = static_cast<std::uint8_t>(lane);
        }
        sixteens.push_back(s);
    }
    return sixteens;
}

#ifdef __x86_64__
bool has_ssse3() {
    return __builtin_cpu_supports("ssse3");
}
__m128i load(const void* from) {
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
}
// Sixteen bytes of out at a time, each the sum over the rows and over the lists of shuffles of
// the 16-bit value a list's shuffle gives it, rounded and shifted down. Each list holds pairs of
// shuffles of eight.
template <std::size_t rows, std::size_t lists>
__attribute__((target("ssse3"))) void
shuffled_sums(const std::array<const std::uint16_t*, rows>& row,
              const std::array<const std::vector<Sixteen>*, lists>& list, int shift,
              std::uint8_t* out) {
    const __m128i half = _mm_set1_epi16(static_cast<short>(1 << (shift - 1)));
    for (std::size_t i = 0; i + 1 < list[0]->size(); i += 2, out += 16) {
        __m128i eight[2];
        for (std::size_t k = 0; k < 2; ++k) {
            __m128i sum = half;
            for (const std::vector<Sixteen>* shuffles : list) {
                const Sixteen& s = (*shuffles)[i + k];
                __m128i lanes = load(s.lanes.data());
                for (const std::uint16_t* values : row)
                    sum = _mm_add_epi16(sum, _mm_shuffle_epi8(load(values + s.first), lanes));
            }
            eight[k] = _mm_srli_epi16(sum, shift);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight[0], eight[1]));
    }
}
#else
bool has_ssse3() {
    return false;
}
template <std::size_t rows, std::size_t lists>
void shuffled_sums(const std::array<const std::uint16_t*, rows>&,
                   const std::array<const std::vector<Sixteen>*, lists>&, int, std::uint8_t*) {}
#endif

} // namespace

YuvScaler::YuvScaler(int width, int height)
    : width_(width), height_(height), rows_(displays::sharp_axis(pc::screen_height, height)),
      runs_(displays::runs_of(displays::sharp_axis(pc::screen_width, width))) {
    if (has_ssse3()) {
        y_shuffles_ = shuffles(runs_.target, 2);
        std::array<std::vector<int>, 2> chroma_run;
        for (int c = 0; c < width / 2; ++c)
            for (int k = 0; k < 2; ++k)
                chroma_run[k].push_back(runs_.target[2 * c + k]);
        for (int k = 0; k < 2; ++k)
            chroma_shuffles_[k] = shuffles(chroma_run[k], 2);
        if (chroma_shuffles_[0].empty() || chroma_shuffles_[1].empty())
            chroma_shuffles_ = {};
        // In pairs, each pair one store.
        for (auto* s : {&y_shuffles_, &chroma_shuffles_[0], &chroma_shuffles_[1]})
            s->resize(s->size() / 2 * 2);
    }
    std::size_t runs = runs_.index.size() + spare;
    for (Values* values : {&run_values_[0], &run_values_[1], &blended_})
        for (auto& plane : *values)
            plane.resize(runs);
    for (Row& row : target_rows_) {
        row.y.resize(width);
        for (auto& plane : row.chroma)
            plane.resize(runs);
    }
    colours_.fill(~0u); // no colour of a screen: the first draw makes the table
}

const YuvScaler::Values& YuvScaler::run_values(const std::uint8_t* screen, int row) {
    Values& values = run_values_[row & 1];
    if (run_values_row_[row & 1] == row)
        return values;
    const std::uint8_t* pixels = screen + row * pc::screen_width;
    look_up(pixels, runs_.index.data(), table_.data(), values[0].data(), values[1].data(),
            values[2].data(), runs_.index.size());
    for (const displays::Runs::Blend& b : runs_.blends)
        for (int k = 0; k < 3; ++k)
            values[k][b.run] =
                mix(table_[pixels[b.index]][k], table_[pixels[b.index + 1]][k], b.weight, k);
    run_values_row_[row & 1] = row;
    return values;
}

// Target row y, kept in the slot that keep is not in.
const YuvScaler::Row& YuvScaler::target_row(const std::uint8_t* screen, int y, const Row* keep) {
    int source = rows_.index[y], weight = rows_.weight[y];
    int key = source * 257 + weight;
    for (const Row& row : target_rows_)
        if (row.key == key)
            return row;
    Row& row = keep == &target_rows_[0] ? target_rows_[1] : target_rows_[0];
    const Values* values = &run_values(screen, source);
    std::size_t runs = runs_.index.size();
    if (weight) {
        const Values& below = run_values(screen, source + 1);
        for (int k = 0; k < 3; ++k)
            mix_rows((*values)[k].data(), below[k].data(), weight, k, blended_[k].data(), runs);
        values = &blended_;
    }
    const std::uint16_t* luma = (*values)[0].data();
    shuffled_sums<1, 1>({luma}, {&y_shuffles_}, 6, row.y.data());
    for (std::size_t x = 8 * y_shuffles_.size(); x < row.y.size(); ++x)
        row.y[x] = static_cast<std::uint8_t>((luma[runs_.target[x]] + fraction / 2) / fraction);
    for (int k = 0; k < 2; ++k)
        std::copy_n((*values)[k + 1].begin(), runs, row.chroma[k].begin());
    row.key = key;
    return row;
}

// Each chroma sample the mean of its four: the two runs of its columns in both rows.
void YuvScaler::chroma_row(const std::uint16_t* upper, const std::uint16_t* lower,
                           std::uint8_t* out) {
    shuffled_sums<2, 2>({upper, lower}, {&chroma_shuffles_[0], &chroma_shuffles_[1]}, 8, out);
    const std::vector<int>& run = runs_.target;
    for (int c = 8 * static_cast<int>(chroma_shuffles_[0].size()); c < width_ / 2; ++c)
        out[c] =
            static_cast<std::uint8_t>((upper[run[2 * c]] + upper[run[2 * c + 1]] +
                                       lower[run[2 * c]] + lower[run[2 * c + 1]] + 2 * fraction) /
                                      (4 * fraction));
}

void YuvScaler::draw(const std::uint8_t* screen, const std::uint32_t* colours,
                     std::uint8_t* const planes[3], const int pitch[3]) {
    if (!std::equal(colours_.begin(), colours_.end(), colours)) {
        std::copy_n(colours, 256, colours_.begin());
        for (int i = 0; i < 256; ++i)
            table_[i] = yuv_of(colours[i]);
    }
    run_values_row_ = {-1, -1};
    for (Row& row : target_rows_)
        row.key = -1;
    for (int y = 0; y < height_; y += 2) {
        const Row& upper = target_row(screen, y, nullptr);
        const Row& lower = target_row(screen, y + 1, &upper);
        std::memcpy(planes[0] + y * pitch[0], upper.y.data(), width_);
        std::memcpy(planes[0] + (y + 1) * pitch[0], lower.y.data(), width_);
        for (int k = 0; k < 2; ++k)
            chroma_row(upper.chroma[k].data(), lower.chroma[k].data(),
                       planes[k + 1] + y / 2 * pitch[k + 1]);
    }
}

} // namespace record
