// The GIF recording fed screens of its own, read back block by block.
#include "gif_recording.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The code size of each image's data, checking the blocks on the way.
std::vector<int> code_sizes(const std::vector<unsigned char>& gif) {
    std::vector<int> sizes;
    std::size_t at = 13 + (gif.at(10) & 0x80 ? 3u << ((gif[10] & 7) + 1) : 0);
    auto skip_blocks = [&](std::size_t from) {
        while (gif.at(from))
            from += gif[from] + 1;
        return from + 1;
    };
    while (gif.at(at) != 0x3B) {
        if (gif[at] == 0x21) {
            at = skip_blocks(at + 2);
            continue;
        }
        EXPECT_EQ(gif[at], 0x2C) << at;
        unsigned char flags = gif.at(at + 9);
        at += 10 + (flags & 0x80 ? 3u << ((flags & 7) + 1) : 0);
        sizes.push_back(gif.at(at));
        at = skip_blocks(at + 1);
    }
    return sizes;
}

// A frame whose 256 colours all change, while other pixels keep theirs under new indices: its
// table holds every colour, and no index is left for transparency.
TEST(GifRecording, AFrameOfEveryColourChangingStaysWithinEightBitCodes) {
    char path[] = "/tmp/gif_recording_test-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    displays::ShownScreen screen;
    for (int i = 0; i < 256; ++i)
        screen.colours[i] = static_cast<std::uint32_t>(i * 0x010203 + 1);
    for (std::size_t k = 0; k < screen.pixels.size(); ++k)
        screen.pixels[k] = static_cast<pc::BYTE>(k);
    {
        record::GifRecording gif({path, fd, path});
        screen.appearance = 1;
        gif.frame(0, screen);
        // Each colour moves down one index: a pixel whose index moves with it keeps its colour.
        auto before = screen.colours;
        for (int i = 0; i < 256; ++i)
            screen.colours[i] = before[(i + 1) % 256];
        for (std::size_t k = 0; k < screen.pixels.size(); ++k)
            if (k / 256 % 2)
                screen.pixels[k] = static_cast<pc::BYTE>(screen.pixels[k] - 1);
        screen.appearance = 2;
        gif.frame(10, screen);
        EXPECT_TRUE(gif.finish(1'000'000'000));
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::remove(path);
    std::vector<int> sizes = code_sizes(bytes);
    ASSERT_EQ(sizes.size(), 2u);
    for (int size : sizes)
        EXPECT_LE(size, 8);
}

} // namespace
