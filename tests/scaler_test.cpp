// The monitor's enlargement of the screen: sharp at whole multiples, every row and column the
// same size otherwise.

#include "scaler.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// At a whole multiple each source pixel fills exactly factor target pixels, so at factor 3 targets
// 0, 1 and 2 all take index 0. A weight of 0 means the pixel stands alone, with nothing mixed in
// from its neighbour.
TEST(ScaleAxis, WholeMultiplesRepeatEachPixelWithoutBlending) {
    for (int factor : {1, 2, 3, 5}) {
        displays::ScaleAxis axis = displays::sharp_axis(200, 200 * factor);
        for (int t = 0; t < 200 * factor; ++t) {
            EXPECT_EQ(axis.index[t], t / factor);
            EXPECT_EQ(axis.weight[t], 0);
        }
    }
}

// Adds up, in 256ths of a target pixel, how much of the target each source pixel covers. From 200
// to 720 that is 256 * 720 / 200 = 921.6 each; the tolerance of 2 leaves room for weights rounded
// to whole numbers.
TEST(ScaleAxis, EverySourcePixelCoversTheSameShare) {
    struct Case {
        int source, target;
    } cases[] = {{200, 720}, {320, 1000}, {200, 601}, {320, 333}};
    for (const Case& c : cases) {
        displays::ScaleAxis axis = displays::sharp_axis(c.source, c.target);
        std::vector<int> share(c.source);
        for (int t = 0; t < c.target; ++t) {
            // Stops the test before the index is used to write into share.
            ASSERT_LT(axis.index[t], c.source);
            share[axis.index[t]] += 256 - axis.weight[t];
            // With weight 0 the index may be the last source pixel, and index + 1 would then lie
            // past the end of share.
            if (axis.weight[t])
                share[axis.index[t] + 1] += axis.weight[t];
        }
        double expected = 256.0 * c.target / c.source;
        for (int s = 0; s < c.source; ++s)
            EXPECT_NEAR(share[s], expected, 2.0) << c.source << " -> " << c.target << " at " << s;
    }
}

// When shrinking, the neighbour at index + 1 counts as used only where the weight is not 0, so the
// sum is the last source column a target pixel touches.
TEST(ScaleAxis, AWindowSmallerThanTheScreenStaysInside) {
    displays::ScaleAxis axis = displays::sharp_axis(320, 100);
    for (std::size_t t = 0; t < axis.index.size(); ++t)
        EXPECT_LT(axis.index[t] + (axis.weight[t] ? 1 : 0), 320);
}

TEST(ScalePicture, BlendsOnlyWhereATargetPixelStraddlesTwo) {
    // Two rows, white over black, shown 5 rows high and 2 columns wide: the middle row is
    // half of each.
    const std::uint8_t source[] = {7, 3};
    // Index 3 keeps the black it gets here; only index 7 is set to white.
    std::uint32_t colours[256] = {};
    colours[7] = 0xFFFFFF;
    displays::ScaleAxis cols = displays::sharp_axis(1, 2), rows = displays::sharp_axis(2, 5);
    // The filler differs from every expected colour, so a pixel that was never written fails the
    // comparison.
    std::vector<std::uint32_t> dest(2 * 5, 0x123456);
    // Each source row is 2.5 target rows high, so the middle one takes weight 128 from both: 255 *
    // 128 >> 8 = 127, which is 0x7F.
    displays::scale_picture(source, 1, colours, cols, rows, dest.data(), 2);
    const std::uint32_t expected[5] = {0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x000000, 0x000000};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dest[y * 2 + x], expected[y]) << y;
}

} // namespace

namespace reference {

// The first scaler, kept as the measure of the present one: the screen through the palette
// first, then every target pixel from the axis tables, one pixel at a time.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight_b) {
    // The two weights add up to 256, so the shift by 8 brings a blend of two equal colours back to
    // exactly that colour.
    std::uint32_t weight_a = 256 - weight_b;
    // Red and blue share one multiplication, since the empty byte between them takes blue's
    // product. The largest sum, 0xFF00FF * 256, still fits in 32 bits.
    std::uint32_t red_blue = ((a & 0xFF00FF) * weight_a + (b & 0xFF00FF) * weight_b) >> 8;
    std::uint32_t green = ((a & 0x00FF00) * weight_a + (b & 0x00FF00) * weight_b) >> 8;
    // The masks drop the fractions the shift leaves behind, such as red's, which falls into the
    // green byte.
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

std::vector<std::uint32_t> scale(const std::vector<std::uint8_t>& screen,
                                 const std::uint32_t* colours, const displays::ScaleAxis& cols,
                                 const displays::ScaleAxis& rows) {
    auto pixel = [&](int x, int y) { return colours[screen[y * 320 + x]]; };
    auto row_pixel = [&](std::size_t x, int y) {
        int i = cols.index[x];
        // The neighbour is read only when it has weight: beyond column 319 lies the next row, or
        // the end of the screen after the last row.
        return cols.weight[x] ? blend(pixel(i, y), pixel(i + 1, y), cols.weight[x]) : pixel(i, y);
    };
    std::vector<std::uint32_t> out;
    for (std::size_t y = 0; y < rows.index.size(); ++y)
        for (std::size_t x = 0; x < cols.index.size(); ++x) {
            int r = rows.index[y];
            // Columns are blended first, then rows. Each blend rounds down, so the other order can
            // give a different lowest bit, and the test compares exact values.
            out.push_back(rows.weight[y]
                              ? blend(row_pixel(x, r), row_pixel(x, r + 1), rows.weight[y])
                              : row_pixel(x, r));
        }
    return out;
}

} // namespace reference

namespace {

TEST(ScaleScreen, GivesTheFirstScalersBytesAtEverySize) {
    std::vector<std::uint8_t> screen(320 * 200);
    std::uint32_t colours[256];
    std::uint32_t seed = 12345;
    // The fixed seed gives the same picture and palette on every run. The low 8 bits are dropped
    // because in a generator modulo 2^32 they repeat after short periods.
    auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    for (auto& p : screen)
        p = static_cast<std::uint8_t>(next());
    for (auto& c : colours)
        c = next() & 0xFFFFFF;
    // The sizes run from one to one down to 5 x 3, where most pixels are dropped. 960 x 720 is a
    // whole multiple across (3) but not down (3.6).
    struct Size {
        int w, h;
    } sizes[] = {{320, 200}, {960, 720},  {1440, 1080}, {2880, 2160}, {1000, 601},
                 {333, 250}, {1277, 958}, {200, 150},   {100, 75},    {5, 3}};
    for (auto look : {displays::Look::sharp, displays::Look::nearest})
        for (const Size& s : sizes) {
            // The axes built here go only to the reference; scale_screen gets just the size and
            // the look, so its own choice of axes is tested too.
            displays::ScaleAxis cols = look == displays::Look::sharp
                                           ? displays::sharp_axis(320, s.w)
                                           : displays::nearest_axis(320, s.w);
            displays::ScaleAxis rows = look == displays::Look::sharp
                                           ? displays::sharp_axis(200, s.h)
                                           : displays::nearest_axis(200, s.h);
            // A pitch wider than the area, as in a window: the gap must stay untouched.
            int pitch = s.w + 3;
            std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * s.h, 0xABCDEF);
            displays::scale_screen(screen.data(), colours, s.w, s.h, look, out.data(), pitch);
            // The reference packs its rows without a gap, hence the step of s.w for expected and
            // of pitch for out.
            std::vector<std::uint32_t> expected = reference::scale(screen, colours, cols, rows);
            // Differences are counted, not reported one by one: the largest size has over six
            // million pixels.
            int wrong = 0;
            for (int y = 0; y < s.h; ++y) {
                for (int x = 0; x < s.w; ++x)
                    wrong += out[y * pitch + x] != expected[y * s.w + x];
                for (int x = s.w; x < pitch; ++x)
                    wrong += out[y * pitch + x] != 0xABCDEF;
            }
            EXPECT_EQ(wrong, 0) << s.w << " x " << s.h
                                << (look == displays::Look::sharp ? " sharp" : " nearest");
        }
}

// A window keeps one scaler for every frame it draws: rows widened for one frame are not
// taken for the next.
TEST(Scaler, DrawsEachFrameAsIfItWereTheFirst) {
    // The second picture shares no index with the first, so a row left over from the frame before
    // changes the result. The third goes back to the first picture.
    const std::uint8_t pictures[][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}};
    std::uint32_t colours[256];
    // Only indices 1 to 8 occur, and their colours all differ, so a swapped pixel shows.
    for (int i = 0; i < 256; ++i)
        colours[i] = static_cast<std::uint32_t>(i) * 0x102030;
    displays::ScaleAxis cols = displays::sharp_axis(2, 3), rows = displays::sharp_axis(2, 5);
    displays::Scaler scaler(2, cols, rows);
    for (const auto& picture : pictures) {
        std::vector<std::uint32_t> kept(3 * 5), once(3 * 5);
        scaler.draw(picture, colours, kept.data(), 3);
        displays::scale_picture(picture, 2, colours, cols, rows, once.data(), 3);
        EXPECT_EQ(kept, once);
    }
}

// The picture is 4:3 whatever the window. For the integer look only the height is a whole multiple
// of 200: 1080 rows hold 5 * 200 = 1000, the width is 1000 * 4 / 3, rounded to 1333, and the left
// margin (1920 - 1333) / 2 is cut to 293.
TEST(PictureArea, FourThreeCentredAndWholeMultiplesForTheIntegerLook) {
    struct Case {
        int w, h;
        displays::Look look;
        displays::Area area;
    } cases[] = {
        {960, 720, displays::Look::sharp, {0, 0, 960, 720}},
        {1920, 1080, displays::Look::sharp, {240, 0, 1440, 1080}},
        {1920, 1080, displays::Look::nearest, {240, 0, 1440, 1080}},
        {1920, 1080, displays::Look::integer, {293, 40, 1333, 1000}},
        {1000, 1000, displays::Look::sharp, {0, 125, 1000, 750}},
        {960, 720, displays::Look::integer, {80, 60, 800, 600}},
        {320, 240, displays::Look::integer, {26, 20, 267, 200}},
    };
    for (const Case& c : cases) {
        displays::Area a = displays::picture_area(c.w, c.h, c.look);
        EXPECT_EQ(std::tie(a.x, a.y, a.w, a.h), std::tie(c.area.x, c.area.y, c.area.w, c.area.h))
            << c.w << " x " << c.h;
    }
}

TEST(NearestAxis, EachTargetPixelShowsTheSourcePixelUnderItsCentre) {
    displays::ScaleAxis axis = displays::nearest_axis(200, 1000);
    for (int t = 0; t < 1000; ++t) {
        EXPECT_EQ(axis.index[t], t / 5);
        EXPECT_EQ(axis.weight[t], 0);
    }
    axis = displays::nearest_axis(320, 800); // 2.5: pixels alternate 3 and 2 wide
    // The centre of target t lies at (t + 0.5) / 2.5: t = 1 gives 0.6, so pixel 0, while t = 2
    // gives exactly 1.0 and goes to pixel 1.
    const int expected[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3};
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(axis.index[t], expected[t]) << t;
    // The last centre, 799.5 / 2.5 = 319.8, still falls inside the source.
    EXPECT_EQ(axis.index[799], 319);
}

} // namespace
