// The screen as a palette PNG: indices and DAC kept exactly, nothing left behind on failure.

#include "headless.h"
#include "shown_screen_png.h"
#include "vga256.h"

#include <png.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pc::BYTE;

struct Screen {
    // 320 x 200 indices and 256 registers of three intensities, all zero at first. The sizes stand
    // in parentheses because braces would make them elements of a list.
    std::vector<BYTE> pixels = std::vector<BYTE>(64000), dac = std::vector<BYTE>(768);
};

// Every index and every intensity, the edges 0 and 63 among them.
Screen test_screen() {
    Screen s;
    // 7 is odd, so any 256 neighbours in a row run through every index. Each row starts 193
    // further on than the last, modulo 256, so no two rows are alike and a misplaced one shows.
    for (int i = 0; i < 64000; ++i)
        s.pixels[i] = static_cast<BYTE>(i * 7 + i / 320);
    // 5 has no factor in common with 64, so all 64 intensities occur: i = 51 gives 255 % 64 = 63
    // and i = 13 gives 1.
    for (int i = 0; i < 768; ++i)
        s.dac[i] = static_cast<BYTE>((i * 5) % 64);
    return s;
}

// The screen as a display shows it, its colours from its DAC.
displays::ShownScreen shown(const Screen& s) {
    displays::ShownScreen shown;
    std::copy(s.pixels.begin(), s.pixels.end(), shown.pixels.begin());
    std::copy(s.dac.begin(), s.dac.end(), shown.dac.begin());
    displays::dac_colours(shown.dac.data(), shown.colours.data());
    return shown;
}

struct Png {
    // The type starts at -1 because 0 is a real PNG colour type, grey; a file that cannot be read
    // thus fails the comparison.
    int colour_type = -1, bit_depth = 0;
    std::vector<png_color> palette;
    std::vector<BYTE> indices;
};

Png read_palette_png(const fs::path& path) {
    Png out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no handlers of its own given above, libpng reports an error by jumping back here. The
    // caller then gets an empty Png, not a half-filled one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return Png{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.colour_type = png_get_color_type(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int colours = 0;
    // The palette pointer leads into memory that libpng owns, so the entries are copied before the
    // structs are destroyed.
    if (png_get_PLTE(png, info, &palette, &colours))
        out.palette.assign(palette, palette + colours);
    // A palette row then takes exactly 320 bytes. For any other size or depth indices stays empty,
    // which the tests see as a difference.
    if (png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
        out.bit_depth == 8) {
        out.indices.resize(64000);
        for (int y = 0; y < 200; ++y)
            png_read_row(png, out.indices.data() + y * 320, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

// Lists the chunk names in file order, with neighbours of the same name merged, since a PNG may
// split its image data over several IDAT chunks.
std::vector<std::string> chunks(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> names;
    // The chunks start after the 8-byte signature, and a length and a name must still fit.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        std::uint32_t length = 0;
        // The length is stored high byte first. The cast keeps a byte above 127 from being
        // extended as a negative char.
        for (int i = 0; i < 4; ++i)
            length = length << 8 | static_cast<BYTE>(bytes[at + i]);
        std::string name = bytes.substr(at + 4, 4);
        if (names.empty() || names.back() != name)
            names.push_back(name);
        // Besides its data a chunk has 12 bytes: length, name and checksum, 4 each.
        at += 12 + length;
    }
    return names;
}

class Screenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        dir = fs::path(::testing::TempDir()) / ("screenshot-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Screenshot, KeepsEveryIndexWithTheDacWidenedAsAMonitorShowsIt) {
    Screen s = test_screen();
    std::string error;
    ASSERT_TRUE(displays::write_screen_png(dir / "shot.png", shown(s), &error)) << error;
    Png png = read_palette_png(dir / "shot.png");
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.indices, s.pixels);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // Six bits become eight by repeating the top two at the bottom, so 0 stays 0 and 63
        // becomes 252 | 3 = 255.
        const BYTE* v = &s.dac[i * 3];
        EXPECT_EQ(png.palette[i].red, (v[0] << 2) | (v[0] >> 4)) << i;
        EXPECT_EQ(png.palette[i].green, (v[1] << 2) | (v[1] >> 4)) << i;
        EXPECT_EQ(png.palette[i].blue, (v[2] << 2) | (v[2] >> 4)) << i;
    }
    EXPECT_EQ(png.palette[17].red, 255); // 63
    EXPECT_EQ(png.palette[4].green, 4);  // 1
    // The exact list also rules out extra chunks, such as text, time or gamma.
    EXPECT_EQ(chunks(dir / "shot.png"), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

TEST_F(Screenshot, FailureNamesTheFileAndLeavesNothingOfItsOwn) {
    Screen s = test_screen();
    fs::create_directories(dir / "folder");
    const struct {
        const char* what;
        fs::path path;
        // Signature, IHDR and PLTE take 8 + 25 + 780 = 813 bytes, so a limit of 1000 leaves 187
        // for all the rest.
        std::size_t size_limit;
        const char* reason;
    } cases[] = {
        {"a missing folder", dir / "missing" / "shot.png", RLIM_INFINITY, "No such file"},
        {"a folder", dir / "folder", RLIM_INFINITY, "Is a directory"},
        {"a full disk", "/dev/full", RLIM_INFINITY, "No space left"},
        {"a file size limit", dir / "big.png", 1000, "File too large"},
        {"a file size limit, a picture there", dir / "kept.png", 1000, "File too large"},
    };
    std::ofstream(dir / "kept.png") << "kept";
    for (const auto& c : cases) {
        rlimit unlimited{}, limited{};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        // Only the soft limit is lowered; the hard one stays as it was, so the old value can be
        // set again without privileges.
        limited = unlimited;
        limited.rlim_cur = c.size_limit;
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the writer can report.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        std::string error;
        bool written = displays::write_screen_png(c.path, shown(s), &error);
        // Limit and handler are put back before the checks, so the limit does not touch anything
        // the test framework writes.
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(written) << c.what;
        EXPECT_NE(error.find(c.path.string()), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_FALSE(fs::exists(dir / "big.png"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    // The picture that was there before must survive a failed write with its contents unchanged.
    std::ifstream kept(dir / "kept.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    // Nothing begun is left under a name of its own either.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    // A writer that removes or replaces its target on failure could take the device with it, so it
    // must still be a character device.
    struct stat full {};
    EXPECT_TRUE(stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode));
}

TEST_F(Screenshot, TextModeWritesNothingAndSaysSo) {
    displays::headless::reset();
    fill_box(0, 0, 9, 9, 15); // video memory that text mode does not show
    std::string error;
    EXPECT_FALSE(displays::write_screen_png(dir / "text.png", &error));
    EXPECT_NE(error.find((dir / "text.png").string() + ": the screen is in text mode"),
              std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(dir / "text.png"));
    // After the mode change the same call succeeds, and the all-zero picture expected below means
    // that the box drawn earlier is gone.
    setvmode(0x13);
    EXPECT_TRUE(displays::write_screen_png(dir / "text.png", &error)) << error;
    EXPECT_EQ(read_palette_png(dir / "text.png").indices, std::vector<BYTE>(64000));
}

} // namespace
