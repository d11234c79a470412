#include "scaler.h"

#include "vga.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace displays {

using namespace pc;
namespace {

using Eight = Widening::Eight;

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
void blend_bytes(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight_b,
                 std::uint32_t* out, std::size_t width) {
    const auto* __restrict pa = reinterpret_cast<const std::uint8_t*>(a);
    const auto* __restrict pb = reinterpret_cast<const std::uint8_t*>(b);
    auto* __restrict po = reinterpret_cast<std::uint8_t*>(out);
    auto wb = static_cast<std::uint16_t>(weight_b), wa = static_cast<std::uint16_t>(256 - wb);
    for (std::size_t j = 0; j < width * 4; ++j)
        po[j] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[j] * wa + pb[j] * wb) >> 8);
}

// Each pixel of dest the pixel of the row that index gives.
__attribute__((target_clones("avx2", "default"))) void gather(const std::uint32_t* __restrict row,
                                                              const int* __restrict index,
                                                              std::uint32_t* __restrict dest,
                                                              std::size_t n) {
    for (std::size_t x = 0; x < n; ++x)
        dest[x] = row[index[x]];
}
// A row of palette indices through the palette, with AVX2 (where the processor has it) in
// vector gathers.
__attribute__((target_clones("avx2", "default"))) void
through_palette(const std::uint8_t* __restrict source, const std::uint32_t* __restrict colours,
                std::uint32_t* __restrict row, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        row[i] = colours[source[i]];
}

#ifdef __x86_64__
bool has_avx2() {
    return __builtin_cpu_supports("avx2");
}
// Eight pixels at a time, each eight from the eight row pixels from one on, moved into place by
// one permutation within a vector register: row's stored in each of `rows` rows, then next's,
// if given, in the row after them.
__attribute__((target("avx2"))) void permute(const std::uint32_t* row, std::size_t rows,
                                             const std::uint32_t* next, const Eight* eights,
                                             std::size_t count, std::uint32_t* dest,
                                             std::size_t pitch) {
    // `together` eights at a time, so that their loads overlap, all loaded before any store.
    auto place = [&](std::size_t e, auto together) __attribute__((target("avx2"))) {
        constexpr std::size_t n = decltype(together)::value;
        __m256i moved[n], blended[n];
        for (std::size_t k = 0; k < n; ++k) {
            __m256i lanes = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(eights[e + k].lanes.data())));
            std::size_t first = static_cast<std::size_t>(eights[e + k].first);
            moved[k] = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + first)), lanes);
            if (next)
                blended[k] = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next + first)), lanes);
        }
        std::uint32_t* out = dest + 8 * e;
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t k = 0; k < n; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + r * pitch + 8 * k), moved[k]);
        if (next)
            for (std::size_t k = 0; k < n; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + rows * pitch + 8 * k),
                                    blended[k]);
    };
    std::size_t e = 0;
    for (; e + 4 <= count; e += 4)
        place(e, std::integral_constant<std::size_t, 4>());
    for (; e < count; ++e)
        place(e, std::integral_constant<std::size_t, 1>());
}
// The blend of bytes with AVX2, 32 bytes at a time, each pair of them by one multiply-add:
// the weights, 1 to 255, as unsigned bytes, and the bytes moved by -128 to be signed ones,
// which moves the sum by -32,768, within 16 bits, and the result by -128, moved back.
__attribute__((target("avx2"))) void blend_pairs(const std::uint32_t* a, const std::uint32_t* b,
                                                 std::uint32_t weight_b, std::uint32_t* out,
                                                 std::size_t width) {
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(weight_b << 8 | (256 - weight_b)));
    const __m256i half = _mm256_set1_epi8(-128);
    for (std::size_t x = 0; x < width; x += 8) {
        __m256i pa =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)), half);
        __m256i pb =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)), half);
        __m256i low = _mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(pa, pb));
        __m256i high = _mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(pa, pb));
        __m256i mixed = _mm256_packs_epi16(_mm256_srai_epi16(low, 8), _mm256_srai_epi16(high, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_xor_si256(mixed, half));
    }
}
bool has_byte_permutes() {
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
}
// A row through the palette with AVX-512's byte permutations, 64 pixels at a time, as far as
// whole sixty-fours go; returns how far. planes is the palette as four tables of 256 bytes, one
// for each byte of its colours. Each table is looked up by two permutations across 128 bytes,
// the index's top bit choosing between them; the four bytes of each pixel are then interleaved,
// which leaves the 128-bit quarters of the row out of order, and put back in order.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t
through_planes(const std::uint8_t* source, const std::uint8_t* planes, std::uint32_t* row,
               std::size_t n) {
    __m512i table[16];
    for (std::size_t k = 0; k < 16; ++k)
        table[k] = _mm512_loadu_si512(planes + 64 * k);
    // Quarters, by their 64-bit halves, from two vectors: the front two of each, the back two,
    // the even ones, the odd ones.
    const __m512i front = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
    const __m512i back = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    const __m512i even = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
    const __m512i odd = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
    std::size_t x = 0;
    for (; x + 64 <= n; x += 64) {
        __m512i index = _mm512_loadu_si512(source + x);
        __mmask64 high = _mm512_movepi8_mask(index);
        __m512i byte[4];
        for (std::size_t k = 0; k < 4; ++k)
            byte[k] = _mm512_mask_blend_epi8(
                high, _mm512_permutex2var_epi8(table[4 * k], index, table[4 * k + 1]),
                _mm512_permutex2var_epi8(table[4 * k + 2], index, table[4 * k + 3]));
        __m512i low01 = _mm512_unpacklo_epi8(byte[0], byte[1]);
        __m512i high01 = _mm512_unpackhi_epi8(byte[0], byte[1]);
        __m512i low23 = _mm512_unpacklo_epi8(byte[2], byte[3]);
        __m512i high23 = _mm512_unpackhi_epi8(byte[2], byte[3]);
        // Quarter q of p[i] holds pixels 16 q + 4 i to 16 q + 4 i + 3.
        __m512i p[4] = {_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
                        _mm512_unpacklo_epi16(high01, high23),
                        _mm512_unpackhi_epi16(high01, high23)};
        __m512i first = _mm512_permutex2var_epi64(p[0], front, p[1]);
        __m512i second = _mm512_permutex2var_epi64(p[2], front, p[3]);
        __m512i third = _mm512_permutex2var_epi64(p[0], back, p[1]);
        __m512i fourth = _mm512_permutex2var_epi64(p[2], back, p[3]);
        _mm512_storeu_si512(row + x, _mm512_permutex2var_epi64(first, even, second));
        _mm512_storeu_si512(row + x + 16, _mm512_permutex2var_epi64(first, odd, second));
        _mm512_storeu_si512(row + x + 32, _mm512_permutex2var_epi64(third, even, fourth));
        _mm512_storeu_si512(row + x + 48, _mm512_permutex2var_epi64(third, odd, fourth));
    }
    return x;
}
#else
bool has_avx2() {
    return false;
}
bool has_byte_permutes() {
    return false;
}
std::size_t through_planes(const std::uint8_t*, const std::uint8_t*, std::uint32_t*, std::size_t) {
    return 0;
}
void permute(const std::uint32_t*, std::size_t, const std::uint32_t*, const Eight*, std::size_t,
             std::uint32_t*, std::size_t) {}
void blend_pairs(const std::uint32_t*, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                 std::size_t) {}
#endif

// Two rows blended, each with 8 pixels to spare beyond width for the vector path.
void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight_b,
                std::uint32_t* out, std::size_t width) {
    if (has_avx2() && weight_b > 0 && weight_b < 256)
        blend_pairs(a, b, weight_b, out, width);
    else
        blend_bytes(a, b, weight_b, out, width);
}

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

Widening::Widening(std::vector<int> index) : index_(std::move(index)) {
    if (!has_avx2())
        return;
    for (std::size_t x = 0; x + 8 <= index_.size(); x += 8) {
        Eight e{index_[x], {}};
        for (std::size_t k = 0; k < 8; ++k)
            e.lanes[k] = static_cast<std::uint8_t>(std::min(index_[x + k] - e.first, 8));
        if (e.lanes[7] > 7) {
            eights_.clear();
            return;
        }
        eights_.push_back(e);
    }
}

void Widening::operator()(const std::uint32_t* row, std::size_t rows, const std::uint32_t* next,
                          std::uint32_t* dest, std::size_t pitch) const {
    permute(row, rows, next, eights_.data(), eights_.size(), dest, pitch);
    std::size_t done = 8 * eights_.size(), rest = index_.size() - done;
    for (std::size_t r = 0; r < rows; ++r)
        gather(row, index_.data() + done, dest + r * pitch + done, rest);
    if (next)
        gather(next, index_.data() + done, dest + rows * pitch + done, rest);
}

Runs runs_of(const ScaleAxis& axis) {
    Runs runs;
    int weight = 0;
    for (std::size_t t = 0; t < axis.index.size(); ++t) {
        if (runs.index.empty() || runs.index.back() != axis.index[t] || weight != axis.weight[t]) {
            runs.index.push_back(axis.index[t]);
            weight = axis.weight[t];
            if (weight)
                runs.blends.push_back(
                    {static_cast<int>(runs.index.size() - 1), axis.index[t], weight});
        }
        runs.target.push_back(static_cast<int>(runs.index.size() - 1));
    }
    return runs;
}

Scaler::Scaler(int source_width, ScaleAxis cols, ScaleAxis rows)
    : source_width_(source_width), rows_(std::move(rows)), source_colours_(source_width + 8),
      planes_(has_byte_permutes() ? 4 * 256 : 0) {
    Runs runs = runs_of(cols);
    blends_ = std::move(runs.blends);
    runs_are_pixels_ =
        blends_.empty() && runs.index.size() == static_cast<std::size_t>(source_width);
    for (std::size_t i = 0; runs_are_pixels_ && i < runs.index.size(); ++i)
        runs_are_pixels_ = runs.index[i] == static_cast<int>(i);
    runs_ = Widening(std::move(runs.index));
    target_ = Widening(std::move(runs.target));
    for (auto& row : run_colours_)
        row.resize(runs_.size() + 8);
    mixed_.resize(runs_.size() + 8);
}

const std::uint32_t* Scaler::run_colours(const std::uint8_t* source, const std::uint32_t* colours,
                                         int row) {
    std::size_t slot = row & 1;
    std::uint32_t* runs = run_colours_[slot].data();
    if (run_colours_row_[slot] != row) {
        std::uint32_t* pixels = runs_are_pixels_ ? runs : source_colours_.data();
        const std::uint8_t* indices = source + row * source_width_;
        auto width = static_cast<std::size_t>(source_width_);
        std::size_t done =
            planes_.empty() ? 0 : through_planes(indices, planes_.data(), pixels, width);
        through_palette(indices + done, colours, pixels + done, width - done);
        if (!runs_are_pixels_)
            runs_(pixels, 1, nullptr, runs, 0);
        for (const Runs::Blend& b : blends_)
            runs[b.run] =
                blend(pixels[b.index], pixels[b.index + 1], static_cast<std::uint32_t>(b.weight));
        run_colours_row_[slot] = row;
    }
    return runs;
}

// Each target row is the widening of one row of run colours: a source row's, or where the target
// row straddles two, the two blended. The rows showing one source row and the row after them
// that blends it with the next are widened together, each eight pixels placed once for all.
void Scaler::draw(const std::uint8_t* source, const std::uint32_t* colours, std::uint32_t* dest,
                  int dest_pitch) {
    run_colours_row_ = {-1, -1};
    if (!planes_.empty())
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                planes_[256 * k + i] = static_cast<std::uint8_t>(colours[i] >> 8 * k);
    auto pitch = static_cast<std::size_t>(dest_pitch);
    std::size_t height = rows_.index.size();
    for (std::size_t y = 0; y < height;) {
        int row = rows_.index[y];
        const std::uint32_t* upper = run_colours(source, colours, row);
        std::size_t same = 0;
        while (y + same < height && rows_.index[y + same] == row && !rows_.weight[y + same])
            ++same;
        const std::uint32_t* next = nullptr;
        if (y + same < height && rows_.index[y + same] == row) {
            blend_rows(upper, run_colours(source, colours, row + 1),
                       static_cast<std::uint32_t>(rows_.weight[y + same]), mixed_.data(),
                       runs_.size());
            next = mixed_.data();
        }
        target_(upper, same, next, dest + y * pitch, pitch);
        y += same + (next ? 1 : 0);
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

} // namespace displays
