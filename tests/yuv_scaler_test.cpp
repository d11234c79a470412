// The video's YUV planes against the exact BT.601 conversion (limited range, each chroma sample
// the mean of its four pixels) of the scaler's own picture.

#include "scaler.h"
#include "shown_screen.h"
#include "yuv_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int screen_width = 320, screen_height = 200;

struct Planes {
    int width, height;
    std::array<std::vector<std::uint8_t>, 3> plane;
};

Planes exact_planes(const std::vector<std::uint32_t>& rgb, int width, int height) {
    constexpr double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    auto luma = [](std::uint32_t c) {
        return (kr * displays::red(c) + kg * displays::green(c) + kb * displays::blue(c)) / 255;
    };
    Planes p{width, height, {}};
    p.plane[0].resize(width * height);
    p.plane[1].resize(width * height / 4);
    p.plane[2].resize(width * height / 4);
    for (int i = 0; i < width * height; ++i)
        p.plane[0][i] = static_cast<std::uint8_t>(std::lround(16 + 219 * luma(rgb[i])));
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            double cb = 0, cr = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    std::uint32_t c = rgb[(2 * y + dy) * width + 2 * x + dx];
                    cb += 112 * (displays::blue(c) / 255.0 - luma(c)) / (1 - kb) / 4;
                    cr += 112 * (displays::red(c) / 255.0 - luma(c)) / (1 - kr) / 4;
                }
            p.plane[1][y * width / 2 + x] = static_cast<std::uint8_t>(std::lround(128 + cb));
            p.plane[2][y * width / 2 + x] = static_cast<std::uint8_t>(std::lround(128 + cr));
        }
    return p;
}

// Rows padded past their samples, as an encoder's frame may be.
Planes drawn_planes(record::YuvScaler& yuv, const std::vector<std::uint8_t>& screen,
                    const std::uint32_t* colours, int width, int height) {
    const int pitch[3] = {width + 32, width / 2 + 16, width / 2 + 16};
    std::array<std::vector<std::uint8_t>, 3> padded;
    std::uint8_t* planes[3];
    for (int k = 0; k < 3; ++k) {
        padded[k].assign(pitch[k] * (k ? height / 2 : height), 0xA5);
        planes[k] = padded[k].data();
    }
    yuv.draw(screen.data(), colours, planes, pitch);
    Planes p{width, height, {}};
    for (int k = 0; k < 3; ++k) {
        int w = k ? width / 2 : width, h = k ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            p.plane[k].insert(p.plane[k].end(), padded[k].begin() + y * pitch[k],
                              padded[k].begin() + y * pitch[k] + w);
        for (int y = 0; y < h; ++y)
            for (int x = w; x < pitch[k]; ++x)
                EXPECT_EQ(padded[k][y * pitch[k] + x], 0xA5) << "plane " << k << " row " << y;
    }
    return p;
}

// The largest difference of any sample of any plane.
int largest_difference(const Planes& a, const Planes& b) {
    int largest = 0;
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < a.plane[k].size(); ++i)
            largest = std::max(largest, std::abs(a.plane[k][i] - b.plane[k][i]));
    return largest;
}

struct Screen {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint32_t, 256> colours;
};

// Every index in no order, under random colours: every neighbour a blend of two unlike ones.
Screen noise(std::mt19937& random) {
    Screen s{std::vector<std::uint8_t>(screen_width * screen_height), {}};
    for (auto& p : s.pixels)
        p = static_cast<std::uint8_t>(random());
    for (auto& c : s.colours)
        c = random() & 0xFFFFFF;
    return s;
}

// Bands of the extremes, where rounding is most at stake: black, white, pure primaries.
Screen bands() {
    Screen s{std::vector<std::uint8_t>(screen_width * screen_height), {}};
    const std::uint32_t extremes[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                      0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    for (int i = 0; i < 256; ++i)
        s.colours[i] = extremes[i % 8];
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            s.pixels[y * screen_width + x] = static_cast<std::uint8_t>((x / 3 + y) % 8);
    return s;
}

TEST(YuvScaler, IsWithinOneOfTheExactConversionOfTheScalersPicture) {
    std::mt19937 random(601);
    Screen screens[] = {noise(random), noise(random), bands()};
    // The video's size (three columns to a pixel, rows that blend), one whose columns blend, a
    // whole multiple, rows that end past the last whole sixteen, and columns too close for the
    // shuffles, taken one at a time.
    const std::pair<int, int> sizes[] = {
        {960, 720}, {800, 600}, {640, 400}, {644, 402}, {330, 250}};
    for (auto [width, height] : sizes) {
        displays::Scaler sharp(width, height, displays::Look::sharp);
        record::YuvScaler yuv(width, height);
        for (const Screen& s : screens) {
            std::vector<std::uint32_t> rgb(width * height);
            sharp.draw(s.pixels.data(), s.colours.data(), rgb.data(), width);
            Planes exact = exact_planes(rgb, width, height);
            Planes drawn = drawn_planes(yuv, s.pixels, s.colours.data(), width, height);
            EXPECT_LE(largest_difference(exact, drawn), 1) << width << "x" << height;
        }
    }
}

TEST(YuvScaler, TakesNewColoursAndPixelsAtEachFrame) {
    std::mt19937 random(2);
    Screen first = noise(random), second = noise(random);
    Screen recoloured{first.pixels, second.colours};
    displays::Scaler sharp(960, 720, displays::Look::sharp);
    record::YuvScaler yuv(960, 720);
    for (const Screen* s : {&first, &second, &recoloured, &first}) {
        std::vector<std::uint32_t> rgb(960 * 720);
        sharp.draw(s->pixels.data(), s->colours.data(), rgb.data(), 960);
        EXPECT_LE(largest_difference(exact_planes(rgb, 960, 720),
                                     drawn_planes(yuv, s->pixels, s->colours.data(), 960, 720)),
                  1);
    }
}

} // namespace
