// The window's enlargement of the screen: sharp at whole multiples, every row and column the
// same size otherwise.

#include "scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ScaleAxis, WholeMultiplesRepeatEachPixelWithoutBlending) {
    for (int factor : {1, 2, 3, 5}) {
        pc::ScaleAxis axis = pc::scale_axis(200, 200 * factor);
        for (int t = 0; t < 200 * factor; ++t) {
            EXPECT_EQ(axis.index[t], t / factor);
            EXPECT_EQ(axis.weight[t], 0);
        }
    }
}

TEST(ScaleAxis, EverySourcePixelCoversTheSameShare) {
    struct Case {
        int source, target;
    } cases[] = {{200, 720}, {320, 1000}, {200, 601}, {320, 333}};
    for (const Case& c : cases) {
        pc::ScaleAxis axis = pc::scale_axis(c.source, c.target);
        std::vector<int> share(c.source);
        for (int t = 0; t < c.target; ++t) {
            ASSERT_LT(axis.index[t], c.source);
            share[axis.index[t]] += 256 - axis.weight[t];
            if (axis.weight[t])
                share[axis.index[t] + 1] += axis.weight[t];
        }
        double expected = 256.0 * c.target / c.source;
        for (int s = 0; s < c.source; ++s)
            EXPECT_NEAR(share[s], expected, 2.0) << c.source << " -> " << c.target << " at " << s;
    }
}

TEST(ScaleAxis, AWindowSmallerThanTheScreenStaysInside) {
    pc::ScaleAxis axis = pc::scale_axis(320, 100);
    for (std::size_t t = 0; t < axis.index.size(); ++t)
        EXPECT_LT(axis.index[t] + (axis.weight[t] ? 1 : 0), 320);
}

TEST(ScalePicture, BlendsOnlyWhereATargetPixelStraddlesTwo) {
    // Two rows, white over black, shown 5 rows high and 2 columns wide: the middle row is
    // half of each.
    const std::vector<std::uint32_t> source = {0xFFFFFF, 0x000000};
    pc::ScaleAxis cols = pc::scale_axis(1, 2), rows = pc::scale_axis(2, 5);
    std::vector<std::uint32_t> dest(2 * 5, 0x123456);
    pc::scale_picture(source.data(), 1, cols, rows, dest.data(), 2);
    const std::uint32_t expected[5] = {0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x000000, 0x000000};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dest[y * 2 + x], expected[y]) << y;
}

} // namespace
