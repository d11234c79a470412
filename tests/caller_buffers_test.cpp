// Buffers the caller owns, wherever they live (the stack, a static, std::vector, new[], the
// library's own arrays): every routine that takes a pointer reads and writes exactly the bytes
// the call names, in that very object, and nothing else.

#include "test_support.h"

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t picture_bytes = 64000;
BYTE static_picture[picture_bytes];

BYTE pattern(std::size_t i, int seed) {
    return static_cast<BYTE>(1 + (i * 13 + static_cast<std::size_t>(seed)) % 251);
}

void fill_pattern(BYTE* bytes, std::size_t size, int seed) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = pattern(i, seed);
}

struct Buffer {
    const char* where;
    BYTE* bytes;
    std::size_t size;
};

// Each routine works on the bytes from 3 on, short of the last 3: the bytes around them show
// whether a copy strayed.
constexpr std::size_t margin = 3;

class CallerBuffers : public ::testing::Test {
  protected:
    void SetUp() override {
        displays::headless::reset();
        setvmode(0x13);
    }
    BYTE* screen = pc::segment_base(pc::video_segment);

    // Runs the check once for every kind of buffer, each filled with pattern seed 1.
    template <class Check> void for_each_buffer(Check check) {
        BYTE stack_picture[picture_bytes];
        std::vector<BYTE> vector_picture(picture_bytes);
        auto new_picture = std::make_unique<BYTE[]>(picture_bytes);
        const Buffer buffers[] = {
            {"stack", stack_picture, picture_bytes},
            {"static", static_picture, picture_bytes},
            {"std::vector", vector_picture.data(), picture_bytes},
            {"new[]", new_picture.get(), picture_bytes},
            {"R_", R_, sizeof R_},
            {"G_", G_, sizeof G_},
            {"B_", B_, sizeof B_},
            {"PCXData", PCXData, sizeof PCXData},
        };
        for (const Buffer& b : buffers) {
            SCOPED_TRACE(b.where);
            setvmode(0x13);
            fill_pattern(b.bytes, b.size, 1);
            check(b);
        }
    }

    // The bytes outside [first, first + count) still hold pattern seed 1.
    static void expect_untouched_around(const Buffer& b, std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < b.size; ++i) {
            if (i < first || i >= first + count) {
                ASSERT_EQ(b.bytes[i], pattern(i, 1)) << "byte " << i;
            }
        }
    }

    int screen_bytes_set() const {
        return static_cast<int>(std::count_if(screen, screen + 64000, [](BYTE v) { return v; }));
    }
};

TEST_F(CallerBuffers, SmemtosmemWritesIntoTheCallersBytes) {
    auto* block = static_cast<BYTE*>(pc::farmalloc(picture_bytes));
    fill_pattern(block, picture_bytes, 2);
    for_each_buffer([&](const Buffer& b) {
        std::size_t count = std::min<std::size_t>(b.size - 2 * margin, 60000);
        smemtosmem(b.bytes + margin, block, static_cast<std::uint16_t>(count));
        EXPECT_TRUE(std::equal(block, block + count, b.bytes + margin));
        expect_untouched_around(b, margin, count);
    });
    pc::farfree(block);
}

TEST_F(CallerBuffers, SmemtosmemReadsTheCallersBytes) {
    auto* block = static_cast<BYTE*>(pc::farcalloc(picture_bytes, 1));
    for_each_buffer([&](const Buffer& b) {
        std::fill(block, block + picture_bytes, 0xEE);
        std::size_t count = std::min<std::size_t>(b.size - 2 * margin, 60000);
        smemtosmem(block + 5, b.bytes + margin, static_cast<std::uint16_t>(count));
        EXPECT_TRUE(std::equal(block + 5, block + 5 + count, b.bytes + margin));
        EXPECT_EQ(block[4], 0xEE);
        EXPECT_EQ(block[5 + count], 0xEE);
    });
    pc::farfree(block);
}

TEST_F(CallerBuffers, SmemtosmemCopiesBetweenTwoOfTheCallersBuffers) {
    for_each_buffer([&](const Buffer& b) {
        BYTE source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        BYTE copy[10] = {};
        smemtosmem(b.bytes + margin, source, 8);
        smemtosmem(copy + 1, b.bytes + margin, 8);
        EXPECT_TRUE(std::equal(source, source + 8, b.bytes + margin));
        EXPECT_THAT(copy, ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 0));
        expect_untouched_around(b, margin, 8);
    });
}

TEST_F(CallerBuffers, MemtomemReachesThemThroughSplitPointers) {
    for_each_buffer([&](const Buffer& b) {
        std::size_t count = b.size - 2 * margin;
        BYTE* p = b.bytes + margin;
        memtomem(pc::video_segment, 2, pc::far_segment(p), pc::far_offset(p),
                 static_cast<std::uint16_t>(count), 1);
        EXPECT_TRUE(std::equal(screen + 2, screen + 2 + count, p));
        EXPECT_EQ(screen_bytes_set(), static_cast<int>(count));

        // Back, transparently: only the screen's non-zero bytes land.
        std::fill(screen, screen + 64000, 0);
        screen[2] = 0xAB;
        screen[2 + count - 1] = 0xCD;
        memtomem(pc::far_segment(p), pc::far_offset(p), pc::video_segment, 2,
                 static_cast<std::uint16_t>(count), 0);
        EXPECT_EQ(p[0], 0xAB);
        EXPECT_EQ(p[count - 1], 0xCD);
        p[0] = pattern(margin, 1);
        p[count - 1] = pattern(margin + count - 1, 1);
        expect_untouched_around(b, 0, 0);
    });
}

TEST_F(CallerBuffers, VirtualscreenTakesItsRectangleFromTheCallersPicture) {
    for_each_buffer([&](const Buffer& b) {
        // A picture's rectangle where the buffer holds one, else a run of its bytes.
        bool whole = b.size == picture_bytes;
        std::uint16_t x1 = margin, y1 = whole ? 5 : 0;
        std::uint16_t x2 = whole ? 42 : static_cast<std::uint16_t>(b.size - margin - 1);
        std::uint16_t y2 = whole ? 24 : 0;
        virtualscreen2(x2, y2, x1, y1, 7, 100, 1, b.bytes);
        int width = x2 - x1 + 1, height = y2 - y1 + 1;
        for (int r = 0; r < height; ++r)
            ASSERT_TRUE(std::equal(b.bytes + (y1 + r) * 320 + x1,
                                   b.bytes + (y1 + r) * 320 + x1 + width,
                                   screen + (100 + r) * 320 + 7))
                << "row " << r;
        EXPECT_EQ(screen_bytes_set(), width * height);
    });
}

TEST_F(CallerBuffers, DisplaypcxbufShowsTheCallersPicture) {
    for_each_buffer([&](const Buffer& b) {
        if (b.size != picture_bytes)
            return;
        displaypcxbuf(b.bytes, 1);
        EXPECT_TRUE(std::equal(b.bytes, b.bytes + picture_bytes, screen));
    });
}

// A pair kept from one split still names the object's bytes after copies between other
// objects and tens of thousands of splits of others, and the object split again gets it back.
TEST_F(CallerBuffers, AKeptSplitPairOutlivesManyOtherSplits) {
    std::vector<BYTE> keep(64, 0), a(16, 1), b(16, 2);
    std::vector<BYTE> others(50000);
    const std::uint16_t segment = pc::far_segment(keep.data());
    const std::uint16_t offset = pc::far_offset(keep.data());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 128; ++i)
            smemtosmem(a.data(), b.data(), 16);
        for (BYTE& other : others)
            (void)pc::far_segment(&other);
        BYTE source[4] = {9, 8, 7, 6};
        memtomem(segment, offset, pc::far_segment(source), pc::far_offset(source), 4, 1);
        EXPECT_THAT(Bytes(keep.begin(), keep.begin() + 5), ::testing::ElementsAre(9, 8, 7, 6, 0));
        std::fill(keep.begin(), keep.end(), 0);
        // Split again, keep is the newest of all: the next 50,000 splits leave it too.
        EXPECT_EQ(pc::far_segment(keep.data()), segment);
    }
    EXPECT_THAT(a, ::testing::Each(2));
}

// Two pointers into one object overlap as two far addresses into one segment do: the copy
// runs forward and repeats its first bytes.
TEST_F(CallerBuffers, AnOverlappingCopyRunsForward) {
    BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
    smemtosmem(bytes + 1, bytes, 4);
    EXPECT_THAT(bytes, ::testing::ElementsAre(1, 1, 1, 1, 1, 6));
}

#if defined(__SANITIZE_ADDRESS__)
// A count beyond the caller's object is the caller's error, as with memcpy.
TEST_F(CallerBuffers, ACountPastTheObjectIsFoundBySanitizer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto small = std::make_unique<BYTE[]>(8);
    BYTE source[16] = {};
    EXPECT_DEATH(smemtosmem(small.get(), source, 9), "heap-buffer-overflow");
}
#endif

} // namespace
