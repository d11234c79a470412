// The mode 13h primitives on the headless display.

#include "headless.h"
#include "pc.h"
#include "vga.h"
#include "vga256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using pc::BYTE;

namespace {

class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::headless::reset();
        setvmode(0x13);
    }
    BYTE* screen = pc::segment_base(pc::video_segment);
    int count_of(BYTE colour) const {
        return static_cast<int>(std::count(screen, screen + 64000, colour));
    }
};

TEST_F(Screen, PutpixelWritesTheByteAtRowTimes320PlusColumn) {
    putpixel256(319, 199, 9);
    putpixel256(0, 1, 8);
    EXPECT_EQ(screen[63999], 9);
    EXPECT_EQ(screen[320], 8);
    EXPECT_EQ(count_of(0), 63998);
}

TEST_F(Screen, FillBoxSortsItsCornersAndIncludesThem) {
    struct Case {
        std::uint16_t x1, y1, x2, y2;
    } cases[] = {{5, 3, 10, 20}, {10, 20, 5, 3}, {10, 3, 5, 20}, {5, 20, 10, 3}};
    for (const Case& c : cases) {
        std::fill(screen, screen + 64000, 0);
        fill_box(c.x1, c.y1, c.x2, c.y2, 4);
        EXPECT_EQ(count_of(4), 6 * 18);
        EXPECT_EQ(screen[3 * 320 + 5], 4);
        EXPECT_EQ(screen[20 * 320 + 10], 4);
        EXPECT_EQ(screen[2 * 320 + 5], 0);
        EXPECT_EQ(screen[20 * 320 + 11], 0);
    }
}

TEST_F(Screen, FillBoxCoversTheWholeScreenOrOnePixel) {
    std::fill(screen, screen + 64000, 3);
    fill_box(0, 0, 319, 199, 0);
    EXPECT_EQ(count_of(0), 64000);
    fill_box(7, 7, 7, 7, 2);
    EXPECT_EQ(count_of(2), 1);
    EXPECT_EQ(screen[7 * 320 + 7], 2);
}

TEST_F(Screen, UiswapExchangesTwoWords) {
    std::uint16_t a = 1, b = 65535;
    uiswap(&a, &b);
    EXPECT_EQ(a, 65535);
    EXPECT_EQ(b, 1);
}

TEST_F(Screen, MemtomemIsOpaqueForAnyModeButZero) {
    const std::vector<BYTE> source = {5, 0, 6, 0, 0, 7};
    std::vector<BYTE> picture(source);
    auto* block = static_cast<BYTE*>(pc::farmalloc(16));
    std::copy(source.begin(), source.end(), block);
    struct Case {
        BYTE mode;
        std::vector<BYTE> expected;
    } cases[] = {
        {0, {5, 9, 6, 9, 9, 7}},
        {1, {5, 0, 6, 0, 0, 7}},
        {2, {5, 0, 6, 0, 0, 7}},
        {255, {5, 0, 6, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        std::fill(screen, screen + 16, 9);
        memtomem(pc::video_segment, 2, pc::far_segment(block), pc::far_offset(block), 6, c.mode);
        EXPECT_EQ(std::vector<BYTE>(screen + 2, screen + 8), c.expected) << int{c.mode};
        EXPECT_EQ(screen[1], 9);
        EXPECT_EQ(screen[8], 9);
    }
    pc::farfree(block);
}

TEST_F(Screen, MemtomemWithCountZeroOrASourceOfZerosWritesNothing) {
    auto* zeros = static_cast<BYTE*>(pc::farcalloc(100, 1));
    std::fill(screen, screen + 200, 9);
    for (BYTE mode : {0, 1})
        memtomem(pc::video_segment, 0, pc::far_segment(zeros), pc::far_offset(zeros), 0, mode);
    memtomem(pc::video_segment, 0, pc::far_segment(zeros), pc::far_offset(zeros), 100, 0);
    EXPECT_EQ(count_of(9), 200);
    pc::farfree(zeros);
}

TEST_F(Screen, MemtomemCopiesForwardThroughAnOverlap) {
    for (BYTE i = 0; i < 4; ++i)
        screen[i] = static_cast<BYTE>(i + 1);
    memtomem(pc::video_segment, 1, pc::video_segment, 0, 4, 1);
    EXPECT_EQ(std::vector<BYTE>(screen, screen + 5), (std::vector<BYTE>{1, 1, 1, 1, 1}));
}

TEST_F(Screen, SmemtosmemCopiesBetweenPointers) {
    BYTE* row = pc::data_segment_alloc(32);
    auto* block = static_cast<BYTE*>(pc::farcalloc(32, 1));
    for (int i = 0; i < 32; ++i)
        row[i] = static_cast<BYTE>(i);
    smemtosmem(block, row, 32);
    EXPECT_TRUE(std::equal(block, block + 32, row));
    pc::farfree(block);
}

class Picture : public Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        picture = static_cast<BYTE*>(pc::farcalloc(64000, 1));
        for (int i = 0; i < 64000; ++i)
            picture[i] = static_cast<BYTE>(1 + i % 251);
    }
    void TearDown() override { pc::farfree(picture); }
    BYTE* picture = nullptr;
};

TEST_F(Picture, BannerRunsOf320BytesWrapIntoTheNextRow) {
    virtualscreen2(1, 1, 320, 64, 0, 60, 1, picture);
    for (int y = 1; y <= 64; ++y) {
        const BYTE* row = screen + (59 + y) * 320;
        EXPECT_TRUE(std::equal(row, row + 319, picture + y * 320 + 1)) << y;
        EXPECT_EQ(row[319], picture[(y + 1) * 320]) << y; // pixel (0, y + 1) of the picture
    }
    EXPECT_EQ(std::count(screen, screen + 60 * 320, 0), 60 * 320);
    EXPECT_EQ(std::count(screen + 124 * 320, screen + 64000, 0), 76 * 320);
}

TEST_F(Picture, ReversedCornersCopyTheSameRectangle) {
    virtualscreen2(30, 40, 10, 20, 100, 50, 1, picture);
    std::vector<BYTE> reversed(screen, screen + 64000);
    std::fill(screen, screen + 64000, 0);
    virtualscreen2(10, 20, 30, 40, 100, 50, 1, picture);
    EXPECT_EQ(std::vector<BYTE>(screen, screen + 64000), reversed);
    EXPECT_EQ(screen[50 * 320 + 100], picture[20 * 320 + 10]);
    EXPECT_EQ(screen[70 * 320 + 120], picture[40 * 320 + 30]);
    EXPECT_EQ(count_of(0), 64000 - 21 * 21);
}

TEST_F(Picture, TransparentModeKeepsTheScreenUnderZeros) {
    std::fill(picture, picture + 64000, 0);
    picture[5 * 320 + 5] = 3;
    std::fill(screen, screen + 64000, 8);
    virtualscreen2(0, 0, 9, 9, 0, 0, 0, picture);
    EXPECT_EQ(count_of(8), 63999);
    EXPECT_EQ(screen[5 * 320 + 5], 3);
}

} // namespace
