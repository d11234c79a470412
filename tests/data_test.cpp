// The intro's generated data files: PCX conformance, the shared palette, the sprites' places on
// the screen and the dark art behind the story text, the fonts as hanxy draws them against
// GNU Unifont, and generators that write the same bytes every time.

#include "test_support.h"

#include "headless.h"
#include "johab.h"
#include "ksx1001.h"
#include "layout.h"
#include "pc.h"
#include "unifont.h"
#include "vga256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

const std::string data = TAVIRO_DATA_DIR "/";

// PCX stores 16-bit numbers low byte first: 0x3F 0x01 is 319. The caller makes sure that at + 1 is
// inside the file.
int word(const std::vector<BYTE>& f, std::size_t at) {
    return f[at] | f[at + 1] << 8;
}

// --- An independent PCX reader --------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<BYTE> pixels;  // width x height
    std::vector<BYTE> palette; // 768 bytes, 8-bit
};

// Decodes a file laid out as the published PCX format defines a 256-colour picture; returns
// what is wrong with it, or "" when nothing is.
std::string decode(const std::vector<BYTE>& f, Picture& p) {
    // 128 header bytes, the palette's marker and 768 palette bytes make 897. Checking this first
    // keeps the header reads below within the file.
    if (f.size() < 128 + 769)
        return "shorter than a header and a palette";
    if (f[0] != 10 || f[1] != 5 || f[2] != 1 || f[3] != 8 || f[65] != 1)
        return "not ZSoft version 5, run-length coded, 8 bits in 1 plane";
    if (word(f, 4) != 0 || word(f, 6) != 0)
        return "Xmin or Ymin not 0";
    // The header holds the last column and row, not the size, so 319 means a width of 320.
    p.width = word(f, 8) + 1;
    p.height = word(f, 10) + 1;
    int bytes_per_line = word(f, 66);
    if (bytes_per_line % 2 || bytes_per_line < p.width)
        return "BytesPerLine odd or below the width";
    std::size_t at = 128;
    for (int y = 0; y < p.height; ++y) {
        std::vector<BYTE> row;
        while (static_cast<int>(row.size()) < bytes_per_line) {
            // A run takes two bytes, its count and its value, so both must be there before either
            // is read.
            if (at + 1 >= f.size())
                return "image data cut short";
            int count = 1;
            // Two set top bits mark a count in the low six: C5 07 is five pixels of colour 7. Any
            // other byte is one pixel of its own value, so colours from C0 up need a run even for
            // a single pixel. A count of 0 adds nothing, but the position still moves on, so the
            // loop ends.
            if ((f[at] & 0xC0) == 0xC0)
                count = f[at++] & 0x3F;
            row.insert(row.end(), static_cast<std::size_t>(count), f[at++]);
        }
        if (static_cast<int>(row.size()) != bytes_per_line)
            return "a run crosses the end of row " + std::to_string(y);
        // Rows are padded to an even length, so a picture 101 wide has 102 bytes per line; the
        // padding is dropped here.
        p.pixels.insert(p.pixels.end(), row.begin(), row.begin() + p.width);
    }
    // The rows decide where the image data ends, and exactly 769 bytes must remain there. Stray
    // bytes before the marker or after the palette therefore count as a fault.
    if (f.size() - at != 769 || f[at] != 12)
        return "no marker 12 with 768 palette bytes right after the image data";
    p.palette.assign(f.begin() + static_cast<std::ptrdiff_t>(at) + 1, f.end());
    return "";
}

// EXPECT and not ASSERT, which can only be used in a function returning void. After a fault the
// picture holds what was decoded up to that point, and the calling test goes on.
Picture load(const std::string& name) {
    Picture p;
    std::string fault = decode(read_file(data + name), p);
    EXPECT_EQ(fault, "") << name;
    return p;
}

double luminance(const std::vector<BYTE>& palette, BYTE colour) {
    const BYTE* c = &palette[colour * 3u];
    return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255;
}

TEST(Pictures, AreValidPcxAndAllCarryThePaletteOfExd0) {
    Picture master = load(taviro::exd0);
    for (const char* name : taviro::data_files) {
        if (!std::string_view(name).ends_with(".fnt")) {
            EXPECT_EQ(load(name).palette, master.palette) << name;
        }
    }
}

TEST(Pictures, PaletteHasBlackWhiteAndAReadableGradientForTheFirstCreditsLine) {
    std::vector<BYTE> pal = load(taviro::exd0).palette;
    EXPECT_EQ(std::vector<BYTE>(pal.begin(), pal.begin() + 3), std::vector<BYTE>(3, 0));
    EXPECT_EQ(std::vector<BYTE>(pal.begin() + 45, pal.begin() + 48), std::vector<BYTE>(3, 255));
    // Each colour is compared with the one before it, so 16 is compared with the white of 15,
    // whose bytes start at 15 * 3 = 45.
    for (int c = 16; c <= 30; ++c) {
        EXPECT_NE(std::vector<BYTE>(&pal[c * 3u], &pal[c * 3u] + 3),
                  std::vector<BYTE>(&pal[c * 3u - 3], &pal[c * 3u]))
            << "colour " << c << " repeats the one above it";
        EXPECT_GT(luminance(pal, static_cast<BYTE>(c)), 0.3) << "colour " << c;
    }
}

TEST(Pictures, EachHasTheSizeThatKeepsItOnTheScreenWhereTheIntroDrawsIt) {
    for (const char* name : {taviro::exd0, taviro::title_picture, taviro::exd3}) {
        Picture pic = load(name);
        EXPECT_EQ(pic.width, 320) << name;
        EXPECT_EQ(pic.height, 200) << name;
    }
    struct Place {
        const char* name;
        taviro::Origin at;
    } places[] = {{taviro::scene1_frames[0], taviro::scene_frame_origin},
                  {taviro::scene1_frames[1], taviro::scene_frame_origin},
                  {taviro::scene1_frames[2], taviro::scene_frame_origin},
                  {taviro::scene2_frames[0], taviro::scene_frame_origin},
                  {taviro::scene2_frames[1], taviro::scene_frame_origin},
                  {taviro::scene2_frames[2], taviro::scene_frame_origin},
                  {taviro::world_map, taviro::world_map_origin}};
    for (const Place& p : places) {
        Picture pic = load(p.name);
        // The last column drawn is x + width - 1, so a sum of 320 still fits: it ends in column
        // 319.
        EXPECT_LE(p.at.x + pic.width, 320) << p.name;
        EXPECT_LE(p.at.y + pic.height, 200) << p.name;
    }
}

// --- The screens under the story text -------------------------------------------------------

using Screen = std::vector<BYTE>;

// Every pixel is copied, colour 0 too, so a later frame blacks out what it covers. The sprite must
// fit the screen: a row that is too wide would run on into the next one.
void draw_sprite(Screen& s, const Picture& p, int x, int y) {
    for (int r = 0; r < p.height; ++r)
        std::copy_n(p.pixels.begin() + r * p.width, p.width, s.begin() + (y + r) * 320 + x);
}

// The fraction of pixels in the rectangle whose colour is brighter than half of white.
double bright_share(const Screen& s, const std::vector<BYTE>& pal, int x1, int y1, int x2, int y2) {
    int bright = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            bright += luminance(pal, s[y * 320 + x]) > 0.5;
    return static_cast<double>(bright) / ((x2 - x1 + 1) * (y2 - y1 + 1));
}

TEST(Pictures, ArtBehindTheTextStaysDark) {
    Picture sheet = load(taviro::exd0);
    std::vector<Screen> scenes;
    for (const auto* frames : {&taviro::scene1_frames, &taviro::scene2_frames}) {
        Screen s(64000, 0);
        for (const char* name : *frames)
            draw_sprite(s, load(name), taviro::scene_frame_origin.x, taviro::scene_frame_origin.y);
        scenes.push_back(s);
    }
    // Scene 3 copies its frames out of the sheet row by row, running on past a row's end.
    Screen s3(64000, 0);
    for (const taviro::Cut& f : taviro::psychic_frames)
        for (int r = 0; r <= f.y2 - f.y1; ++r)
            std::copy_n(sheet.pixels.begin() + (f.y1 + r) * 320 + f.x1, f.x2 - f.x1 + 1,
                        s3.begin() + (f.screen_y + r) * 320 + f.screen_x);
    scenes.push_back(s3);
    Screen s4(64000, 0);
    draw_sprite(s4, load(taviro::world_map), taviro::world_map_origin.x,
                taviro::world_map_origin.y);
    scenes.push_back(s4);
    // The rectangle includes both corners: 281 x 112 is 31472 pixels, so at most 314 of them may
    // be bright.
    for (std::size_t i = 0; i < scenes.size(); ++i)
        EXPECT_LT(bright_share(scenes[i], sheet.palette, 20, 0, 300, 111), 0.01)
            << "scene " << i + 1;
    // bright_share steps 320 pixels per row, which suits this picture only because it is as wide
    // as the screen. Of its 101 x 171 = 17271 pixels at most 86 may be bright.
    EXPECT_LT(bright_share(load(taviro::exd3).pixels, sheet.palette, 0, 0, 100, 170), 0.005)
        << "credits";
}

// Scene 3 draws the three frames over each other on black: a lit pixel on a frame's edge would
// show that frame as a box, except where frame 3 meets the columns of frame 2 that stay
// beside it (screen columns 194 to 201), which it must continue.
TEST(Pictures, SpriteSheetFramesShowNoEdges) {
    Picture sheet = load(taviro::exd0);
    // Rows count from sheet row 68, so the 130 rows tested are 68 to 197 of the sheet.
    auto at = [&](int x, int row) { return sheet.pixels[(68 + row) * 320 + x]; };
    for (const taviro::Cut& f : taviro::psychic_frames)
        for (int r = 0; r < 130; ++r)
            for (int x = f.x1; x <= f.x2; ++x) {
                bool edge = r == 0 || r == 129 || x == f.x1 || x == f.x2;
                if (edge && !(f.x1 == 215 && x == 263)) {
                    EXPECT_EQ(at(x, r), 0)
                        << "frame at " << f.x1 << ", column " << x << ", row " << r;
                }
            }
    // Screen column 194 lies 46 columns after 148, which leads to sheet column 267 + 46 = 313.
    // Column 263 must come close to it in brightness; the tolerance allows shading but not a lit
    // pixel against black.
    for (int r = 0; r < 130; ++r)
        EXPECT_NEAR(luminance(sheet.palette, at(263, r)),
                    luminance(sheet.palette, at(267 + 194 - 148, r)), 0.25)
            << "row " << r;
}

// --- Fonts ----------------------------------------------------------------------------------

TEST(Fonts, HaveTheirSizesAndLeaveGlyphZeroOfEverySetBlank) {
    std::vector<BYTE> hangul = read_file(data + "hangulg.fnt");
    EXPECT_EQ(read_file(data + "ascii0.fnt").size(), 1536u);
    ASSERT_EQ(hangul.size(), 11520u);
    // The blocks follow one another and fill the file: 8 x 640 = 5120, 4 x 704 more reach 7936,
    // and 4 x 896 more reach 11520. A glyph takes 32 bytes, so glyph zero is the first 32 of each
    // set.
    struct Block {
        int start, sets, set_size;
    } blocks[] = {{0, 8, 640}, {5120, 4, 704}, {7936, 4, 896}};
    for (const Block& b : blocks)
        for (int s = 0; s < b.sets; ++s) {
            auto glyph = hangul.begin() + b.start + s * b.set_size;
            EXPECT_TRUE(std::all_of(glyph, glyph + 32, [](BYTE v) { return v == 0; }))
                << "block at " << b.start << ", set " << s;
        }
}

class Drawn : public ::testing::Test {
  protected:
    void SetUp() override {
        displays::headless::reset();
        setvmode(0x13);
        inithan((data + "hangulg.fnt").c_str(), (data + "ascii0.fnt").c_str());
    }
    void TearDown() override { hanend(); }
    // The pixels that differ between what hanxy draws at (0, 0) and the Unifont glyph; ink
    // outside the glyph's cell counts too.
    int differences(const char* text, const unifont::Glyph& glyph) {
        BYTE* screen = pc::segment_base(pc::video_segment);
        // The tests call this for one character after another, and ink left from the last would
        // count as a difference.
        std::fill(screen, screen + 64000, 0);
        // The text goes through "%s" because the ASCII test also draws '%', which would be taken
        // for a conversion if it were the format.
        hanxy(0, 0, 0, "%s", text);
        // Sixteen rows at one bit per pixel make the width half the number of bytes: 16 bytes are
        // 8 pixels wide, 32 bytes are 16.
        int width = static_cast<int>(glyph.size()) / 2, count = 0, ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < width; ++x) {
                ink += screen[y * 320 + x] != 0;
                count += (screen[y * 320 + x] == 15) != unifont::ink(glyph, x, y);
            }
        // All lit pixels less those inside the cell are the strays. With 3 differences inside, 40
        // lit pixels on the screen and 38 of them in the cell, the result is 3 + 2 = 5.
        return count +
               static_cast<int>(
                   std::count_if(screen, screen + 64000, [](BYTE v) { return v != 0; })) -
               ink;
    }
    std::map<char32_t, unifont::Glyph> font = unifont::load(UNIFONT_HEX, 0x20, 0xD7A3);
};

TEST_F(Drawn, AsciiCharactersAreUnifontsGlyphs) {
    for (char c = 32; c < 127; ++c) {
        char text[2] = {c, 0};
        EXPECT_EQ(differences(text, font.at(static_cast<char32_t>(c))), 0) << "'" << c << "'";
    }
}

TEST_F(Drawn, CommonSyllablesComposeCloseToUnifont) {
    std::vector<char32_t> syllables = unifont::ksx1001_syllables();
    ASSERT_EQ(syllables.size(), 2350u);
    std::vector<int> diffs;
    char32_t worst = 0;
    for (char32_t c : syllables) {
        // A syllable is drawn from a two-byte Johab code, high byte first.
        std::uint16_t code = johab::syllable(c);
        char text[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
        diffs.push_back(differences(text, font.at(c)));
        // The maximum already includes the count just added, so this holds when the syllable
        // equals or passes all before it; among equals the last is kept.
        if (diffs.back() >= *std::max_element(diffs.begin(), diffs.end()))
            worst = c;
    }
    std::vector<int> sorted = diffs;
    std::sort(sorted.begin(), sorted.end());
    double mean = std::accumulate(diffs.begin(), diffs.end(), 0.0) / diffs.size();
    std::printf("differing pixels per syllable: mean %.2f, 90th percentile %d, worst %d (U+%04X)\n",
                mean, sorted[sorted.size() * 9 / 10], sorted.back(), static_cast<unsigned>(worst));
    // Only the mean is bounded, at 16450 differing pixels over the 2350 syllables. A single
    // syllable may differ by more, and the printed line shows by how much.
    EXPECT_LE(mean, 7.0);
}

// --- The generators -------------------------------------------------------------------------

TEST(Generators, WriteTheSameBytesOnEveryRun) {
    std::string again = scratch_folder("taviro-data").string();
    for (const char* tool : {ARTGEN, FONTGEN})
        ASSERT_EQ(std::system((std::string(tool) + " " UNIFONT_HEX " " + again).c_str()), 0);
    // Comparing with the files already in the data folder, made by another run, shows any byte
    // that depends on the time, the output folder or leftover memory.
    for (const std::string name : taviro::data_files)
        EXPECT_EQ(read_file(again + "/" + name), read_file(data + name)) << name;
    std::filesystem::remove_all(again);
}

} // namespace
