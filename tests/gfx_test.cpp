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

// Draws into the emulated video segment through the graphics primitives, then reads the bytes back
// to see exactly which ones changed. A pixel is one byte at offset y * 320 + x, so the visible
// screen is the first 64000 bytes, and the wrap tests also look at the rest of the segment. The
// setup resets the display before it sets the mode, and several counts rely on it leaving the
// screen zero. The picture tests add a far-heap source of screen size on top of that setup.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        displays::headless::reset();
        setvmode(0x13);
    }
    // Set when the fixture is constructed, before SetUp runs, so the segment's base must stay the
    // same through the reset and the mode change.
    BYTE* screen = pc::segment_base(pc::video_segment);
    // Counts the visible bytes only; a test that draws past offset 63999 has to count over the
    // whole segment itself.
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
        // Without this, a case that drew nothing would pass on the box left by the case before it.
        std::fill(screen, screen + 64000, 0);
        fill_box(c.x1, c.y1, c.x2, c.y2, 4);
        // Both ends count: columns 5 to 10 are 6 and rows 3 to 20 are 18, 108 pixels.
        EXPECT_EQ(count_of(4), 6 * 18);
        EXPECT_EQ(screen[3 * 320 + 5], 4);
        EXPECT_EQ(screen[20 * 320 + 10], 4);
        EXPECT_EQ(screen[2 * 320 + 5], 0);
        EXPECT_EQ(screen[20 * 320 + 11], 0);
    }
}

TEST_F(Screen, FillBoxCoversTheWholeScreenOrOnePixel) {
    // The box is drawn in 0, the colour of a fresh screen, so the screen must first hold something
    // else.
    std::fill(screen, screen + 64000, 3);
    fill_box(0, 0, 319, 199, 0);
    EXPECT_EQ(count_of(0), 64000);
    fill_box(7, 7, 7, 7, 2);
    EXPECT_EQ(count_of(2), 1);
    EXPECT_EQ(screen[7 * 320 + 7], 2);
}

// Off the screen the run goes on to the end of the segment and on from its offset 0.
TEST_F(Screen, FillBoxRunsWrapInsideTheSegment) {
    std::fill(screen, screen + pc::segment_size, 9);
    fill_box(65000, 1, 65535, 1, 4); // 536 bytes from offset 65,320
    EXPECT_EQ(std::count(screen, screen + pc::segment_size, 4), 536);
    EXPECT_TRUE(
        std::all_of(screen + 65320, screen + pc::segment_size, [](BYTE b) { return b == 4; }));
    // 216 of the 536 bytes fit before offset 65536; the other 320 land at offsets 0 to 319.
    EXPECT_TRUE(std::all_of(screen, screen + 320, [](BYTE b) { return b == 4; }));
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
        // The bytes on either side of the six written, offsets 2 to 7, must keep their 9.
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
    // Here the count is 100, but mode 0 skips zeros, so the 9s stay.
    memtomem(pc::video_segment, 0, pc::far_segment(zeros), pc::far_offset(zeros), 100, 0);
    EXPECT_EQ(count_of(9), 200);
    pc::farfree(zeros);
}

TEST_F(Screen, MemtomemCopiesForwardThroughAnOverlap) {
    for (BYTE i = 0; i < 4; ++i)
        screen[i] = static_cast<BYTE>(i + 1);
    // The destination is one byte ahead, so each byte written is the next one read and the first 1
    // spreads. A copy that allowed for the overlap would give 1, 1, 2, 3, 4.
    memtomem(pc::video_segment, 1, pc::video_segment, 0, 4, 1);
    EXPECT_EQ(std::vector<BYTE>(screen, screen + 5), (std::vector<BYTE>{1, 1, 1, 1, 1}));
}

// Whatever its pieces, a copy is the forward byte-by-byte copy with each offset wrapping in its
// segment: at every length, across a wrap, through overlaps either way, in both modes.
TEST_F(Screen, MemtomemIsTheForwardByteCopyWithOffsetsWrapping) {
    // Offsets are passed to memtomem as they stand, so each block must fill a segment from its
    // offset 0.
    auto* a = static_cast<BYTE*>(pc::farmalloc(pc::segment_size));
    auto* b = static_cast<BYTE*>(pc::farmalloc(pc::segment_size));
    auto fill = [](BYTE* block, std::uint32_t seed) {
        for (std::uint32_t i = 0; i < pc::segment_size; ++i) // a zero in every few bytes
            block[i] = i % 3 == 0 || i % 7 == seed ? 0 : static_cast<BYTE>(i * 31 + seed);
    };
    // Offset 0xFFF0 wraps after 16 bytes and 0xFFFB after 5. In the last case the seventh byte is
    // read from offset 3, which the first byte has already overwritten.
    struct Case {
        bool same_block;
        std::uint16_t dest, src;
    } cases[] = {{false, 100, 200}, {false, 0xFFF0, 5},     {false, 7, 0xFFFB}, {true, 50, 40},
                 {true, 40, 50},    {true, 0xFFF8, 0xFFF0}, {true, 3, 0xFFFD}};
    for (const Case& c : cases)
        for (BYTE mode : {0, 1})
            for (std::uint16_t count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 40, 300}) {
                // Refilled each time, as the copy before changed the destination, which may be the
                // source block too.
                fill(a, 1), fill(b, 2);
                BYTE* to = c.same_block ? a : b;
                std::vector<BYTE> expected(to, to + pc::segment_size);
                std::vector<BYTE> from(a, a + pc::segment_size);
                for (std::uint16_t i = 0; i < count; ++i) {
                    auto s = static_cast<std::uint16_t>(c.src + i);
                    // Within one block the source is read from the result so far, so bytes already
                    // copied are seen again, as in a forward copy.
                    BYTE v = c.same_block ? expected[s] : from[s];
                    if (mode != 0 || v != 0)
                        expected[static_cast<std::uint16_t>(c.dest + i)] = v;
                }
                memtomem(pc::far_segment(to), c.dest, pc::far_segment(a), c.src, count, mode);
                // Compares the whole segment, so a stray write far from the destination fails too.
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), to))
                    << "dest " << c.dest << ", source " << c.src << (c.same_block ? " (same)" : "")
                    << ", mode " << int{mode} << ", count " << count;
            }
    pc::farfree(a);
    pc::farfree(b);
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
        // Values run from 1 to 251, so a 0 on the screen means nothing was drawn there. Each row
        // starts 69 values further on than the last, so a copy from a neighbouring row shows.
        for (int i = 0; i < 64000; ++i)
            picture[i] = static_cast<BYTE>(1 + i % 251);
    }
    void TearDown() override { pc::farfree(picture); }
    BYTE* picture = nullptr;
};

TEST_F(Picture, BannerRunsOf320BytesWrapIntoTheNextRow) {
    // Columns 1 to 320 are 320 bytes, but column 320 lies past the row's end and is the first byte
    // of the next row.
    virtualscreen2(1, 1, 320, 64, 0, 60, 1, picture);
    for (int y = 1; y <= 64; ++y) {
        const BYTE* row = screen + (59 + y) * 320;
        EXPECT_TRUE(std::equal(row, row + 319, picture + y * 320 + 1)) << y;
        EXPECT_EQ(row[319], picture[(y + 1) * 320]) << y; // pixel (0, y + 1) of the picture
    }
    EXPECT_EQ(std::count(screen, screen + 60 * 320, 0), 60 * 320);
    // Rows 60 to 123 hold the banner, which leaves 76 rows below it.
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
    // Corners are included, so 10 to 30 and 20 to 40 are 21 pixels each way.
    EXPECT_EQ(count_of(0), 64000 - 21 * 21);
}

TEST_F(Picture, TransparentModeKeepsTheScreenUnderZeros) {
    // The fixture's picture has no zeros, so it is cleared to leave one inked pixel among
    // transparent ones.
    std::fill(picture, picture + 64000, 0);
    picture[5 * 320 + 5] = 3;
    std::fill(screen, screen + 64000, 8);
    virtualscreen2(0, 0, 9, 9, 0, 0, 0, picture);
    EXPECT_EQ(count_of(8), 63999);
    EXPECT_EQ(screen[5 * 320 + 5], 3);
}

} // namespace
