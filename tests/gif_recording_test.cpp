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

// A file of the test's own, removed at its end.
struct TemporaryFile {
    char path[32] = "/tmp/gif_recording_test-XXXXXX";
    int fd = mkstemp(path);
    ~TemporaryFile() { std::remove(path); }
};

std::vector<unsigned char> file_bytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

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
    TemporaryFile file;
    ASSERT_GE(file.fd, 0);
    displays::ShownScreen screen;
    for (int i = 0; i < 256; ++i)
        screen.colours[i] = static_cast<std::uint32_t>(i * 0x010203 + 1);
    for (std::size_t k = 0; k < screen.pixels.size(); ++k)
        screen.pixels[k] = static_cast<pc::BYTE>(k);
    {
        record::GifRecording gif({file.path, file.fd, file.path});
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
    std::vector<int> sizes = code_sizes(file_bytes(file.path));
    ASSERT_EQ(sizes.size(), 2u);
    for (int size : sizes)
        EXPECT_LE(size, 8);
}

// What a GIF shows: the picture after each image, each pixel's colour as 0xRRGGBB, decoded as
// a viewer does (LZW codes growing to 12 bits, images drawn over what is shown, the transparent
// index keeping the pixel below), the bytes of each image's LZW data, and how many codes came
// while the table was full.
struct Shown {
    std::vector<std::vector<std::uint32_t>> pictures;
    std::vector<std::size_t> data_bytes;
    int codes_at_a_full_table = 0;
};

Shown shown(const std::vector<unsigned char>& gif) {
    auto word = [&](std::size_t at) { return gif.at(at) | gif.at(at + 1) << 8; };
    const int width = word(6), height = word(8);
    auto colour_table = [&](std::size_t at, int flags) {
        std::vector<std::uint32_t> table(flags & 0x80 ? 1 << ((flags & 7) + 1) : 0);
        for (auto& colour : table) {
            colour = gif.at(at) << 16 | gif.at(at + 1) << 8 | gif.at(at + 2);
            at += 3;
        }
        return table;
    };
    const std::vector<std::uint32_t> global = colour_table(13, gif.at(10));
    std::size_t at = 13 + 3 * global.size();
    std::vector<std::uint32_t> picture(width * height);
    Shown shown;
    int transparent = -1;
    while (gif.at(at) != 0x3B) {
        if (gif[at] == 0x21) {
            if (gif.at(at + 1) == 0xF9)
                transparent = gif.at(at + 3) & 1 ? gif.at(at + 6) : -1;
            for (at += 2; gif.at(at); at += gif[at] + 1) {
            }
            ++at;
            continue;
        }
        const int left = word(at + 1), top = word(at + 3), w = word(at + 5), h = word(at + 7);
        const int flags = gif.at(at + 9);
        const std::vector<std::uint32_t> local = colour_table(at + 10, flags);
        const std::vector<std::uint32_t>& table = flags & 0x80 ? local : global;
        at += 10 + 3 * local.size();
        const int code_size = gif.at(at++);
        std::vector<unsigned char> data;
        for (; gif.at(at); at += gif[at] + 1) {
            gif.at(at + gif[at]); // the block within the file
            data.insert(data.end(), gif.begin() + at + 1, gif.begin() + at + 1 + gif[at]);
        }
        ++at;
        const int clear = 1 << code_size;
        std::vector<std::vector<int>> strings;
        std::vector<int> indices, previous;
        int size = code_size + 1;
        for (std::size_t bit = 0; bit + size <= data.size() * 8;) {
            int code = 0;
            for (int b = 0; b < size; ++b, ++bit)
                code |= (data[bit / 8] >> bit % 8 & 1) << b;
            if (code == clear + 1)
                break;
            if (code == clear) {
                strings.assign(clear + 2, {});
                for (int i = 0; i < clear; ++i)
                    strings[i] = {i};
                size = code_size + 1;
                previous.clear();
                continue;
            }
            if (code > static_cast<int>(strings.size())) {
                ADD_FAILURE() << "a code not yet made";
                return {};
            }
            std::vector<int> string =
                code < static_cast<int>(strings.size()) ? strings.at(code) : previous;
            if (code == static_cast<int>(strings.size()))
                string.push_back(previous.at(0));
            shown.codes_at_a_full_table += strings.size() == 4096;
            if (!previous.empty() && strings.size() < 4096) {
                previous.push_back(string[0]);
                strings.push_back(previous);
            }
            if (static_cast<int>(strings.size()) == 1 << size && size < 12)
                ++size;
            indices.insert(indices.end(), string.begin(), string.end());
            previous = string;
        }
        EXPECT_EQ(indices.size(), static_cast<std::size_t>(w * h));
        for (int k = 0; k < w * h && k < static_cast<int>(indices.size()); ++k)
            if (indices[k] != transparent)
                picture.at((top + k / w) * width + left + k % w) = table.at(indices[k]);
        shown.pictures.push_back(picture);
        shown.data_bytes.push_back(data.size());
    }
    return shown;
}

// A picture through fades whose steps leave some colours as they were, single pixels of a
// colour among them, then a picture of other indices, then one of noise that fills the LZW
// table, in four indices and then in sixty-four, then one colour of it changed, then black as
// at the start: each image the GIF shows is the screen it was made from.
TEST(GifRecording, EveryImageShowsItsScreenThroughFadesAndChanges) {
    TemporaryFile file;
    ASSERT_GE(file.fd, 0);
    displays::ShownScreen screen;
    for (std::size_t k = 0; k < screen.pixels.size(); ++k) {
        const int x = static_cast<int>(k % 320), y = static_cast<int>(k / 320);
        screen.pixels[k] = static_cast<pc::BYTE>(y < 100 ? (x / 8 + y / 10 * 3) % 40 + 1 : 0);
    }
    for (int i = 0; i < 12; ++i) // single pixels of their own colours in the black
        screen.pixels[150 * 320 + 25 * i + 7] = static_cast<pc::BYTE>(200 + i);
    std::array<std::uint32_t, 256> full{};
    for (int i = 1; i < 256; ++i)
        full[i] =
            static_cast<std::uint32_t>((i * 37 % 64) << 18 | (i * 11 % 64) << 10 | i % 64 << 2);
    std::vector<std::vector<std::uint32_t>> expected;
    std::size_t kept_noise = 0; // the image
    {
        record::GifRecording gif({file.path, file.fd, file.path});
        auto show = [&, number = std::int64_t{0}]() mutable {
            ++screen.appearance;
            gif.frame(number += 10, screen);
            std::vector<std::uint32_t> picture(screen.pixels.size());
            for (std::size_t k = 0; k < picture.size(); ++k)
                picture[k] = screen.colours[screen.pixels[k]];
            if (expected.empty() || picture != expected.back())
                expected.push_back(picture);
        };
        for (int step = 0; step <= 16; ++step) { // each colour's parts towards full, in steps
            for (int i = 0; i < 256; ++i)
                screen.colours[i] = static_cast<std::uint32_t>(
                    (full[i] >> 16 & 0xFF) * step / 16 << 16 |
                    (full[i] >> 8 & 0xFF) * step / 16 << 8 | (full[i] & 0xFF) * step / 16);
            show();
        }
        show(); // the same again: no image
        for (std::size_t k = 0; k < screen.pixels.size(); k += 3)
            screen.pixels[k] = static_cast<pc::BYTE>(k / 320 % 7 + 60);
        show();
        std::uint32_t noise = 1;
        for (std::size_t k = 0; k < screen.pixels.size(); ++k) {
            noise = noise * 1103515245 + 12345;
            const unsigned value = noise >> 16;
            screen.pixels[k] =
                static_cast<pc::BYTE>(k < 40'000 ? 100 + value % 4 : 120 + value % 64);
        }
        show();
        screen.colours[130] ^= 0xFF; // the noise kept but for one colour's pixels
        show();
        // Noise of two colours that stay, and through it two indices that take those colours: the
        // noise may be transparent or its own colours.
        screen.colours[1] = 0xFF0000, screen.colours[2] = 0x00FF00;
        screen.colours[3] = 0x0000FF, screen.colours[4] = 0x000080;
        for (std::size_t k = 0; k < screen.pixels.size(); ++k) {
            noise = noise * 1103515245 + 12345;
            screen.pixels[k] = static_cast<pc::BYTE>((k % 1000 ? 1 : 3) + (noise >> 16) % 2);
        }
        show();
        screen.colours[3] = 0xFF0000, screen.colours[4] = 0x00FF00;
        show();
        kept_noise = expected.size() - 1;
        screen.colours.fill(0); // the first frame's colours, the file's table, again
        show();
        EXPECT_TRUE(gif.finish(10'000'000'000));
    }
    const Shown gif = shown(file_bytes(file.path));
    ASSERT_EQ(gif.pictures.size(), expected.size());
    for (std::size_t i = 0; i < gif.pictures.size(); ++i)
        EXPECT_TRUE(gif.pictures[i] == expected[i]) << "image " << i;
    EXPECT_GT(gif.codes_at_a_full_table, 0);
    // Noise that stays but for a pixel in a thousand costs a small part of the noise itself.
    EXPECT_LT(gif.data_bytes.at(kept_noise) * 4, gif.data_bytes.at(kept_noise - 1));
}

// The file's table is the first frame's colours as far as they come first: 256 of 256 colours,
// 4 where the first three are the DAC's only colours.
TEST(GifRecording, TheFilesTableHoldsTheFirstFramesColours) {
    struct Case {
        int colours, table;
    };
    for (const Case& c : {Case{256, 256}, Case{3, 4}}) {
        TemporaryFile file;
        ASSERT_GE(file.fd, 0);
        displays::ShownScreen screen;
        for (int i = 0; i < 256; ++i)
            screen.colours[i] = static_cast<std::uint32_t>(i % c.colours * 0x010203 & 0xFFFFFF);
        for (std::size_t k = 0; k < screen.pixels.size(); ++k)
            screen.pixels[k] = static_cast<pc::BYTE>(k * 7);
        {
            record::GifRecording gif({file.path, file.fd, file.path});
            screen.appearance = 1;
            gif.frame(0, screen);
            EXPECT_TRUE(gif.finish(1'000'000'000));
        }
        const std::vector<unsigned char> bytes = file_bytes(file.path);
        EXPECT_EQ(2 << (bytes.at(10) & 7), c.table) << c.colours << " colours";
        std::vector<std::uint32_t> picture(screen.pixels.size());
        for (std::size_t k = 0; k < picture.size(); ++k)
            picture[k] = screen.colours[screen.pixels[k]];
        const Shown gif = shown(bytes);
        ASSERT_EQ(gif.pictures.size(), 1u);
        EXPECT_TRUE(gif.pictures[0] == picture) << c.colours << " colours";
    }
}

} // namespace
