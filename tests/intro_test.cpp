// The intro end to end on the headless display, from small pictures and fonts of known content
// written by the test, and the recorder that writes its pages, its GIF and its videos.

#include "clock.h"
#include "headless.h"
#include "pc.h"
#include "scaler.h"
#include "shown_screen.h"
#include "taviro.h"
#include "vga256.h"

#include <gif_lib.h>
#include <png.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using pc::BYTE;
namespace fs = std::filesystem;

// --- Which files the intro opens, and when ------------------------------------------------

namespace {
// play() turns this on just around the call of taviro::main, so files the tests open for
// themselves stay out of the log.
bool log_opens = false;
// Raised after each wait's snapshot, so a file opened between the first and the second wait is
// logged with 1. play() sets it back to 0, since one process plays the intro several times.
int waits_so_far = 0;
std::vector<std::pair<std::string, int>> opened; // name, key waits begun before the open
} // namespace

// Being defined in the test program, this open is found ahead of the C library's when calls are
// bound. It notes the name and passes the call on, so the program's behaviour does not change.
extern "C" int open(const char* name, int flags, ...) {
    // RTLD_NEXT looks past this definition; an ordinary lookup by name could return this function
    // again and recurse without end. The static keeps the result, so the lookup is made once.
    static auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    std::va_list args;
    va_start(args, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    // The note is made before the real call, so an open that fails is listed too.
    if (log_opens)
        opened.emplace_back(name, waits_so_far);
    return real(name, flags, mode);
}

namespace {

// --- Fixture data -------------------------------------------------------------------------

using Screen = std::vector<BYTE>; // 64,000 palette indices
using Pixel = std::function<BYTE(int x, int y)>;
using Colour = std::function<BYTE(int i, int c)>; // 8-bit intensity of index i, component c

// The content is a function, not stored pixels. The same function fills the file the intro reads
// and the screen the test expects, so the two cannot drift apart.
struct Picture {
    const char* name;
    int width, height;
    Pixel pixel;
};

// A one-plane PCX file; values of C0h and up go out as runs of one.
std::string pcx(const Picture& p, const Colour& colour) {
    // The header is 128 zero bytes, and only the fields set below differ from zero. The upper left
    // corner is among those left alone, so each picture begins at 0, 0.
    std::string file(128, '\0');
    // Stores a 16-bit value low byte first: 319 becomes 3Fh at the given offset and 01h after it.
    auto word = [&file](int at, int v) {
        file[at] = static_cast<char>(v & 0xFF);
        file[at + 1] = static_cast<char>(v >> 8);
    };
    file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
    // The header holds the last column and row, not the size: a picture 320 wide stores 319.
    word(8, p.width - 1);
    word(10, p.height - 1);
    file[65] = 1;
    // Bytes in one stored row. It equals the width because a pixel is one byte and the widths used
    // here are even, so no row needs a padding byte.
    word(66, p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // A byte with both top bits set is read as a run count. A pixel of C8h therefore goes
            // out as C1h C8h, a run of one, while 3Fh goes out as it is.
            BYTE v = p.pixel(x, y);
            if ((v & 0xC0) == 0xC0)
                file += '\xC1';
            file += static_cast<char>(v);
        }
    // The 0Ch marks the palette and must stand directly before its 768 bytes, which end the file.
    file += '\x0C';
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            file += static_cast<char>(colour(i, c));
    return file;
}

// The cast keeps the low eight bits, so the blue of index 40 is 280 - 256 = 24. This is the
// palette the tests call the master palette.
const Colour banner_colours = [](int i, int c) {
    return BYTE(c == 0 ? i : c == 1 ? 255 - i : i * 7);
};
// Differs from the banner's colours on purpose of the palette test: that test expects the banner's
// palette at the title's wait, so installing this one would make it fail.
const Colour title_colours = [](int i, int c) { return BYTE(c == 0 ? 255 - i : c == 1 ? i : 128); };
const Colour credits_colours = [](int i, int c) {
    return BYTE(c == 0 ? i * 3 : c == 1 ? 64 : i * 5);
};
// Sprites carry a palette block of their own, which is never installed.
const Colour sprite_colours = [](int, int) { return BYTE(255); };

// Gives 16 neighbouring values from the base up: pattern(50) at 3, 4 is 50 + 11 = 61. The bases in
// the sprite table lie at least 20 apart, so no two sprites share a value. The map's 200 to 215
// are all above C0h and so exercise the runs in the file.
Pixel pattern(int base) {
    return [base](int x, int y) { return BYTE(base + (x + 2 * y) % 16); };
}

// The values run from 1 to 250 and never reach 0, so every banner pixel can be told from cleared
// video memory.
const Picture banner{"exd0.dat", 320, 200,
                     [](int x, int y) { return BYTE(1 + (x * 5 + y * 3) % 250); }};
const Picture title{"title.g", 320, 200, [](int x, int y) { return BYTE((x + y) % 256); }};
// The values stay between 40 and 189, clear of the 15 to 29 that the credits' text is drawn in.
const Picture credits{"exd3.dat", 320, 200,
                      [](int x, int y) { return BYTE(40 + (x / 4 + y / 4) % 150); }};
// Each scene's frames of other sizes, so that a smaller frame leaves the larger one around it.
const Picture sprites[] = {
    {"d1a.ani", 60, 40, pattern(50)},   {"d1b.ani", 50, 30, pattern(70)},
    {"d1c.ani", 40, 20, pattern(90)},   {"d2a.ani", 40, 20, pattern(110)},
    {"d2b.ani", 60, 40, pattern(130)},  {"d2c.ani", 50, 30, pattern(150)},
    {"wm.map", 180, 108, pattern(200)},
};
// The name is compared as text. It must be one from the table, because the search result is used
// without a test for the end.
const Picture& sprite(const std::string& name) {
    return *std::find_if(std::begin(sprites), std::end(sprites),
                         [&](const Picture& p) { return p.name == name; });
}

// Every glyph, Hangul piece or ASCII character, sets its even rows whole and leaves the odd
// rows clear, so that text and scene both show.
std::string font(int glyphs, int bytes_per_row) {
    // A glyph takes 16 rows: 32 bytes at two bytes a row, 16 bytes at one. The space is a glyph
    // like the others here, so it paints its even rows too.
    std::string file;
    for (int g = 0; g < glyphs; ++g)
        for (int row = 0; row < 16; ++row)
            file.append(bytes_per_row, row % 2 ? '\0' : '\xFF');
    return file;
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before the next step reads it.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void write_fixture(const fs::path& dir) {
    fs::create_directories(dir);
    write(dir / banner.name, pcx(banner, banner_colours));
    write(dir / title.name, pcx(title, title_colours));
    write(dir / credits.name, pcx(credits, credits_colours));
    for (const Picture& p : sprites)
        write(dir / p.name, pcx(p, sprite_colours));
    // 360 glyphs of 32 bytes make 11520, which equals the three blocks 5120 + 2816 + 3584 in the
    // heap test. The 96 ASCII glyphs of 16 bytes make its fourth block, 1536.
    write(dir / "hangulg.fnt", font(11520 / 32, 2));
    write(dir / "ascii0.fnt", font(96, 1));
}

// --- The screens the intro should show ----------------------------------------------------

Screen picture(const Picture& p) {
    // The loops cover the whole screen whatever the picture's own size, so this is meant for the
    // 320 by 200 pictures. Smaller ones go through paste().
    Screen s(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            s[y * 320 + x] = p.pixel(x, y);
    return s;
}

// Copies every pixel and treats none as transparent. Nothing is clipped: the picture must fit on
// the screen at the given place.
void paste(Screen& s, const Picture& p, int at_x, int at_y) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            s[(at_y + y) * 320 + at_x + x] = p.pixel(x, y);
}

// A rectangle of a picture buffer, whose rows run on into the next.
void cut(Screen& s, const Screen& from, int x1, int y1, int x2, int y2, int at_x, int at_y) {
    // Both corners are included, hence the + 1 in the width. With x2 = 320 the copy takes one
    // pixel from column 0 of the next row, so y2 must then stay above the last row.
    for (int y = y1; y <= y2; ++y)
        std::copy_n(from.begin() + y * 320 + x1, x2 - x1 + 1,
                    s.begin() + (at_y + y - y1) * 320 + at_x);
}

// x and y are the upper left corner in pixels. A gradient other than 0 makes the colour rise with
// the glyph row.
struct Line {
    int x, y, gradient;
    std::u8string text;
};

// Counts pixels from UTF-8: a one-byte character is 8 wide, any other is taken as three bytes and
// 16 wide. That holds for ASCII and Hangul syllables, but a character of two or four bytes would
// throw the count off. Three syllables are 9 bytes and 48 pixels.
int width(const std::u8string& text) {
    int w = 0;
    for (std::size_t i = 0; i < text.size(); i += text[i] < 0x80 ? 1 : 3)
        w += text[i] < 0x80 ? 8 : 16;
    return w;
}

// Paints what the fixture fonts produce: solid bars on the even rows, with the scene left as it
// was on the odd ones. The text itself matters only through its width. The colour is 15, or 15 to
// 29 down the rows of a gradient line.
void write_text(Screen& s, const std::vector<Line>& lines) {
    for (const Line& l : lines)
        for (int row = 0; row < 16; row += 2)
            std::fill_n(s.begin() + (l.y + row) * 320 + l.x, width(l.text),
                        BYTE(15 + (l.gradient ? row : 0)));
}

// Spaces count, since they are painted as well. The first line is four digits, one syllable, five
// dots and two spaces: 32 + 16 + 40 + 16 = 104 pixels, so trimming it would change the expected
// page.
const std::vector<Line> dhan1{{20, 0, 0, u8"2018년.....  "},
                              {20, 16, 0, u8"평화롭기만 하던 지구는 전쟁이라는"},
                              {20, 32, 0, u8"엄청난 먹구름에 둘러 쌓이게 되었다."},
                              {20, 48, 0, u8"지구연방국인 맥페이드 웰의 주컴퓨터"},
                              {20, 64, 0, u8"GERAR의 반란을 발단으로 시작된 "},
                              {20, 80, 0, u8"이 전쟁은 인간과 전자두뇌와의 "},
                              {20, 96, 0, u8"싸움이었다."}};
const std::vector<Line> dhan2{{20, 16, 0, u8"GERAR은 엄청나게 빠른 속도로"},
                              {20, 32, 0, u8"지구를 정령해 갔고"},
                              {20, 48, 0, u8"약한 지구인들은 전쟁을"},
                              {20, 64, 0, u8"경험해 본지 오래 돼었으므로"},
                              {20, 80, 0, u8"속수 무책으로 당할뿐이었다."}};
const std::vector<Line> dhan3{{20, 16, 0, u8"그러는 도중"},
                              {20, 32, 0, u8"지구인에게 한가지 희망이 생겼다."},
                              {20, 48, 0, u8"그것은 바로 사이킼 파워!! "},
                              {20, 64, 0, u8"초능력이었다."}};
const std::vector<Line> dhan4{{20, 16, 0, u8"초능력자들을 주동으로"},
                              {20, 32, 0, u8"지구인들은 남지구인 페이어 필에"},
                              {20, 48, 0, u8"기지를 건설하고 타비로란 군대를"},
                              {20, 64, 0, u8"조성하기까지에 이르렀는데......"}};
// Lines 9 and 10 are the contact line and the user ID with its suffix.
const std::vector<Line> credit_lines{
    {0, 0, 1, u8"이상이!"},       {0, 16, 0, u8"타비로"},        {0, 31, 0, u8"데모애용!!!"},
    {0, 46, 0, u8"음악,맾출력"},  {0, 61, 0, u8",프로그램밍"},   {0, 76, 0, u8"등...자신!!"},
    {0, 91, 0, u8"있으신분들은"}, {0, 106, 0, u8"주져하지말고"}, {0, 121, 0, u8"ON SORINET"},
    {0, 136, 0, u8"TAVFAN에게"},  {0, 151, 0, u8"매일을!!!!!!"}};

// Source rows 1 to 64 land on screen rows 60 to 123, and the rest stays 0. The cut starts at
// column 1 and runs to 320, which brings in the next row's first pixel at the right edge.
Screen banner_page() {
    Screen s(64000), from = picture(banner);
    cut(s, from, 1, 1, 320, 64, 0, 60);
    return s;
}

// The order of the names matters: each frame is laid over those before it, so a smaller one leaves
// a border of the larger one showing.
Screen scene(std::initializer_list<const char*> frames, int at_x, int at_y) {
    Screen s(64000);
    for (const char* f : frames)
        paste(s, sprite(f), at_x, at_y);
    return s;
}

// The screen after the first one, two or three frames of scene 3, which are cut from the banner
// picture. Each row of the table gives the source corners, then the target. The frames cover
// columns 145 to 192, 148 to 201 and 145 to 193, so their edges do not match and parts of older
// frames remain.
Screen scene3(int frames) {
    Screen s(64000), from = picture(banner);
    const int rects[3][6] = {
        {168, 68, 215, 197, 145, 40}, {267, 68, 320, 197, 148, 40}, {215, 68, 263, 197, 145, 40}};
    for (int f = 0; f < frames; ++f)
        cut(s, from, rects[f][0], rects[f][1], rects[f][2], rects[f][3], rects[f][4], rects[f][5]);
    return s;
}

// Takes the screen by value, so the caller's textless scene stays usable for the wait before the
// text.
Screen with_text(Screen s, const std::vector<Line>& lines) {
    write_text(s, lines);
    return s;
}

// The DAC holds six bits for each component, so the two low bits are dropped: 255 becomes 63.
// Entry i belongs to index i / 3, component i % 3.
std::vector<BYTE> dac_of(const Colour& colour) {
    std::vector<BYTE> dac(768);
    for (int i = 0; i < 768; ++i)
        dac[i] = colour(i / 3, i % 3) >> 2;
    return dac;
}

// --- A run on the headless display --------------------------------------------------------

struct Wait {
    // A copy of video memory, because the intro goes on drawing into it after the wait.
    Screen pixels;
    std::vector<BYTE> dac;
    std::int64_t frame; // the frame running when the wait began
    std::uint32_t heap; // far heap bytes in use then
};

// Frames refer to a stored screen by index, as many in a row show the same pixels. During a fade
// only the DAC differs from one frame to the next, which is why it is kept for each.
struct Shown {
    std::int64_t number;
    std::size_t screen; // index into Played::screens
    std::vector<BYTE> dac;
};

struct Played {
    // Stays -1 unless taviro::main returns.
    int status = -1;
    std::vector<Wait> waits;
    std::vector<Screen> screens; // each new content of video memory, in order
    std::vector<Shown> frames;
    // Sampled only when a frame is shown. Blocks taken and released between two frames do not
    // count here, but they do count in heap_peak.
    std::uint32_t most_heap_at_a_frame = 0;
    std::uint32_t heap_peak = 0; // the far heap's high-water mark over the run
    int mode_at_end = 0;
    std::int64_t end_ns = 0;
    std::vector<std::pair<std::string, int>> opened;
};

// The key pressed at each wait; also called at every frame shown.
struct Keys {
    // Frames from the start of a wait to its key. Tests that compare a recording with the shared
    // run pass the recorder the same 3, or the times would not agree.
    std::int64_t hold = 3;
    // Waits are numbered from 1. Codes beyond the one a wait uses remain for later waits, which
    // then end without asking here.
    std::function<std::vector<int>(int wait)> codes = [](int) { return std::vector<int>{13}; };
    // Called after the frame has been added, so the frame just shown is the last one in frames.
    std::function<void(const Played&)> at_frame = [](const Played&) {};
};

// Plays the intro once in this process and returns copies of all it showed. The two handlers fill
// run while taviro::main is on the stack: one at each frame, the other at each wait that finds no
// key ready and has to ask for one.
Played play(const Keys& keys = {}) {
    Played run;
    pc::headless::reset();
    waits_so_far = 0;
    opened.clear();
    pc::headless::on_frame([&](const pc::headless::Frame& f) {
        // Compares with the latest stored screen only. Content that returns after something else
        // is stored again, which keeps the list in the order of events.
        if (run.screens.empty() ||
            !std::equal(run.screens.back().begin(), run.screens.back().end(), f.pixels))
            run.screens.emplace_back(f.pixels, f.pixels + 64000);
        // Must follow the step above, so that the index points to the screen this frame shows, new
        // or old.
        run.frames.push_back({f.number, run.screens.size() - 1, {f.dac, f.dac + 768}});
        run.most_heap_at_a_frame = std::max(run.most_heap_at_a_frame, pc::far_bytes_in_use());
        keys.at_frame(run);
    });
    pc::headless::on_key_wait([&] {
        run.waits.push_back({Screen(pc::frame_buffer(), pc::frame_buffer() + 64000),
                             {pc::dac_registers(), pc::dac_registers() + 768},
                             pc::headless::frame_number(),
                             pc::far_bytes_in_use()});
        // Counted after the snapshot. By now run.waits includes this wait, so codes gets 1 for the
        // first.
        ++waits_so_far;
        return pc::headless::KeyPress{keys.hold, keys.codes(static_cast<int>(run.waits.size()))};
    });
    log_opens = true;
    run.status = taviro::main();
    log_opens = false;
    // The peak, the video mode and the clock are read before the closing reset, while they still
    // describe this run.
    run.heap_peak = pc::far_bytes_peak();
    run.mode_at_end = pc::video_mode();
    run.end_ns = pc::headless::now_ns();
    run.opened = opened;
    pc::headless::reset();
    return run;
}

// The tests share one recorded run, because playing it for each would cost time. They must treat
// it as read-only; a test that needs other keys calls play() itself.
class Intro : public ::testing::Test {
  protected:
    // The process number keeps test programs running side by side out of each other's folder. The
    // intro opens its files by bare name, so the fixture must be written and made the current
    // folder before play().
    static void SetUpTestSuite() {
        dir = fs::path(::testing::TempDir()) / ("intro-" + std::to_string(getpid()));
        write_fixture(dir);
        fs::current_path(dir);
        played = new Played(play());
    }
    // The process leaves the folder before it is deleted, so it never has a working directory that
    // no longer exists.
    static void TearDownTestSuite() {
        delete played;
        fs::current_path("/");
        fs::remove_all(dir);
    }
    static inline fs::path dir;
    static inline Played* played = nullptr;
};

// Eleven is one wait for the banner, two for each of the four scenes (picture, then text), one for
// the title and one for the credits.
TEST_F(Intro, CompleteRunWaitsElevenTimesAndEndsInTextModeWithZero) {
    EXPECT_EQ(played->status, 0);
    EXPECT_EQ(played->waits.size(), 11u);
    EXPECT_EQ(played->mode_at_end, 3);
}

TEST_F(Intro, EveryWaitShowsItsPage) {
    const Screen s1 = scene({"d1a.ani", "d1b.ani", "d1c.ani"}, 85, 56);
    const Screen s2 = scene({"d2a.ani", "d2b.ani", "d2c.ani"}, 85, 56);
    const Screen s4 = scene({"wm.map"}, 70, 46);
    const struct {
        const char* page;
        Screen screen;
    } pages[] = {
        {"banner", banner_page()},
        {"scene 1", s1},
        {"scene 1 text", with_text(s1, dhan1)},
        {"scene 2", s2},
        {"scene 2 text", with_text(s2, dhan2)},
        {"scene 3", scene3(3)},
        {"scene 3 text", with_text(scene3(3), dhan3)},
        {"scene 4", s4},
        {"scene 4 text", with_text(s4, dhan4)},
        {"title", picture(title)},
        {"credits", with_text(picture(credits), credit_lines)},
    };
    // An assertion that ends the test, since the loop below indexes the waits by page number.
    ASSERT_EQ(played->waits.size(), std::size(pages));
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const Screen& got = played->waits[i].pixels;
        // Finds the first differing byte. Its offset gives the place: 19285 is 60 * 320 + 85, so x
        // 85, y 60. The message, which reads the bytes found, is built only when the check fails,
        // so the end is never read.
        auto diff = std::mismatch(got.begin(), got.end(), pages[i].screen.begin());
        EXPECT_TRUE(diff.first == got.end())
            << pages[i].page << ": first difference at x " << (diff.first - got.begin()) % 320
            << ", y " << (diff.first - got.begin()) / 320 << ": " << int(*diff.first)
            << " instead of " << int(*diff.second);
    }
}

// Checks the banner against the picture's function directly, without cut(), so an error in that
// helper cannot hide one in the intro. For k = 0, screen row 60 begins with picture pixel 1, 1 and
// ends with pixel 0, 2.
TEST_F(Intro, BannerIsRowsOneToSixtyFourShiftedLeftWithTheNextRowsFirstPixelLast) {
    const Screen& s = played->waits.at(0).pixels;
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(s[(60 + k) * 320], banner.pixel(1, k + 1)) << k;
        EXPECT_EQ(s[(60 + k) * 320 + 318], banner.pixel(319, k + 1)) << k;
        EXPECT_EQ(s[(60 + k) * 320 + 319], banner.pixel(0, k + 2)) << k;
    }
    EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 60 * 320, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(s.begin() + 124 * 320, s.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(Intro, DacHoldsTheMasterPaletteAtEveryWaitButTheCreditsOwn) {
    // The title at wait 10 has colours of its own in its file, yet the master palette is expected
    // there. Only the credits, index 10, bring in theirs.
    const std::vector<BYTE> master = dac_of(banner_colours), own = dac_of(credits_colours);
    ASSERT_EQ(played->waits.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(played->waits[i].dac, i == 10 ? own : master) << "wait " << i + 1;
}

// The screens shown between two waits, as they follow each other.
std::vector<Screen> shown_between(const Played& run, std::size_t wait, std::size_t next) {
    std::vector<Screen> screens;
    // Takes the frames after the one in which the first wait began, up to and including the one in
    // which the next began. Neighbours with equal pixels are merged, so a fade that changes only
    // the DAC adds no entry.
    for (const Shown& f : run.frames)
        if (f.number > run.waits[wait].frame && f.number <= run.waits[next].frame &&
            (screens.empty() || screens.back() != run.screens[f.screen]))
            screens.push_back(run.screens[f.screen]);
    return screens;
}

TEST_F(Intro, EachAnimationFrameIsSeenAndLeftForTheNext) {
    // The list starts with the banner, which is still on the screen when its wait ends.
    const std::vector<Screen> scene1{banner_page(), scene({"d1a.ani"}, 85, 56),
                                     scene({"d1a.ani", "d1b.ani"}, 85, 56),
                                     scene({"d1a.ani", "d1b.ani", "d1c.ani"}, 85, 56)};
    EXPECT_TRUE(shown_between(*played, 0, 1) == scene1);
    // Frame 2 keeps columns 145 to 147 of frame 1; frame 3 keeps 194 to 201 of frame 2.
    const std::vector<Screen> scene3_frames{
        with_text(scene({"d2a.ani", "d2b.ani", "d2c.ani"}, 85, 56), dhan2), scene3(1), scene3(2),
        scene3(3)};
    const std::vector<Screen> shown = shown_between(*played, 4, 5);
    EXPECT_TRUE(shown == scene3_frames);
    // The pixel checks below index the third and fourth screen, so the test must stop here if
    // there are fewer.
    ASSERT_EQ(shown.size(), 4u);
    for (int y = 40; y < 170; ++y) {
        // Frame 2 starts at column 148, so these three columns still show frame 1: screen 145, 40
        // is picture pixel 168, 68.
        for (int x = 145; x <= 147; ++x)
            EXPECT_EQ(shown[2][y * 320 + x], banner.pixel(168 + x - 145, 68 + y - 40))
                << x << "," << y;
        // Frame 2's last column is column 0 of the next picture row.
        for (int x = 194; x <= 201; ++x)
            EXPECT_EQ(shown[3][y * 320 + x], x == 201 ? banner.pixel(0, 69 + y - 40)
                                                      : banner.pixel(267 + x - 148, 68 + y - 40))
                << x << "," << y;
    }
}

TEST_F(Intro, BannerFadesInAgainBeforeTheFirstScene) {
    const std::vector<BYTE> master = dac_of(banner_colours), black(768, 0);
    const Screen strip = banner_page();
    bool went_black = false, came_back = false;
    // Looks only at frames after the first wait began whose pixels are still the banner, so black
    // seen with another picture does not count.
    for (const Shown& f : played->frames)
        if (f.number > played->waits.at(0).frame && played->screens[f.screen] == strip) {
            went_black |= f.dac == black;
            // Relies on went_black being set first: the full palette counts only once black has
            // been seen, so the banner standing at its wait is not taken for a second fade.
            came_back |= went_black && f.dac == master;
        }
    EXPECT_TRUE(went_black);
    EXPECT_TRUE(came_back);
}

TEST_F(Intro, MapIsFollowedByItsWaitWithoutAPause) {
    ASSERT_EQ(played->waits.size(), 11u);
    // Index 6 is the text of scene 3 and index 7 the map. The key arrives 3 frames into a wait,
    // the default hold, so a difference of exactly 3 means the map took no frames of its own.
    EXPECT_EQ(played->waits[7].frame, played->waits[6].frame + 3);
    // An animation, by contrast, pauses after each of its frames.
    EXPECT_GT(played->waits[3].frame, played->waits[2].frame + 3);
}

TEST_F(Intro, FontsAreReadForEachTextPageAndReleasedBeforeItsWait) {
    // Each number is the count of waits begun by then: the fonts marked 2 are opened after scene
    // 1's wait began and serve the text shown at wait 3. The banner's file appears a second time
    // at 5, as scene 3 takes its frames from it.
    const std::vector<std::pair<std::string, int>> expected{
        {"exd0.dat", 0},    {"d1a.ani", 1},     {"d1b.ani", 1},    {"d1c.ani", 1},
        {"hangulg.fnt", 2}, {"ascii0.fnt", 2},  {"d2a.ani", 3},    {"d2b.ani", 3},
        {"d2c.ani", 3},     {"hangulg.fnt", 4}, {"ascii0.fnt", 4}, {"exd0.dat", 5},
        {"hangulg.fnt", 6}, {"ascii0.fnt", 6},  {"wm.map", 7},     {"hangulg.fnt", 8},
        {"ascii0.fnt", 8},  {"title.g", 9},     {"exd3.dat", 10},  {"hangulg.fnt", 10},
        {"ascii0.fnt", 10}};
    EXPECT_EQ(played->opened, expected);
    // One picture buffer or none at each wait; never a font block.
    const std::uint32_t held[] = {64000, 0, 0, 0, 0, 64000, 64000, 0, 0, 64000, 64000};
    // The picture is held at waits 1, 6, 7, 10 and 11: the banner, scene 3 with and without text,
    // the title and the credits.
    ASSERT_EQ(played->waits.size(), std::size(held));
    for (std::size_t i = 0; i < std::size(held); ++i)
        EXPECT_EQ(played->waits[i].heap, held[i]) << "wait " << i + 1;
    // Scene 3 keeps its picture while its text is written. A font block still held at a frame
    // there would push this above 64000, so the fonts come and go between two frames.
    EXPECT_EQ(played->most_heap_at_a_frame, 64000u);
    // At most one picture and, during a text page, the four font blocks: scene 3 holds both.
    EXPECT_EQ(played->heap_peak, 64000u + 5120 + 2816 + 3584 + 1536);
}

TEST_F(Intro, KeysTypedAheadEndLaterWaitsAtOnce) {
    const struct {
        const char* what;
        Keys keys;
        // How many waits had to ask for a key. A wait that finds one already typed ends without
        // calling the handler, so each key left over lowers the 11 by one.
        std::size_t asked;
    } cases[] = {
        {"an extended key",
         {3,
          [](int w) {
              // Two codes for one key press: the 0 ends wait 1, and the 72 stays behind and ends
              // the next wait, leaving 10 that ask.
              return w == 1 ? std::vector{0, 72} : std::vector{13};
          }},
         10},
        {"a burst of three",
         {3,
          [](int w) {
              // One code ends the wait and two remain, so the next two waits do not ask: 11 - 2 =
              // 9.
              return w == 4 ? std::vector{13, 13, 13} : std::vector{13};
          }},
         9},
        {"a key during the first animation",
         {3, [](int) { return std::vector{13}; },
          [](const Played& r) {
              // True at a single frame, the first that shows the second screen, when one wait has
              // passed. There are at least two frames by then, so looking one back is valid. The
              // space is typed while nothing waits and so is kept for the next wait.
              if (r.waits.size() == 1 && r.screens.size() == 2 && r.frames.back().screen == 1 &&
                  r.frames[r.frames.size() - 2].screen == 0)
                  pc::headless::type_ahead(' ');
          }},
         10},
    };
    for (const auto& c : cases) {
        Played r = play(c.keys);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.waits.size(), c.asked) << c.what;
        // The same number of files opened shows that keys typed ahead shorten waits but skip no
        // page.
        EXPECT_EQ(r.opened.size(), played->opened.size()) << c.what;
    }
}

TEST_F(Intro, NoMemoryForThePictureEndsWithTheMessage) {
    // The statement runs in a child process, so the exit and the heap limit do not reach the other
    // tests. Only standard error is matched, so standard output is first pointed at it. The limit
    // of 63999 is one byte short of a picture's 64000.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            pc::headless::reset();
            pc::headless::on_key_wait([] { return pc::headless::KeyPress{}; });
            pc::far_set_limit(63999);
            taviro::main();
        },
        ::testing::ExitedWithCode(255), "^Error Not enough memory for PCX buffer!\n$");
}

// --- The recorder -------------------------------------------------------------------------

struct Result {
    // The exit code, or -1 if the recorder did not exit by itself, for instance when a signal
    // ended it.
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// limits: shell commands run before the recorder, such as a file size limit.
Result record(const fs::path& dir, const std::string& args, const std::string& limits = "") {
    // exec replaces the shell with the recorder, so the status is the recorder's own. File size
    // limits and ignored signals set in front of it pass on to the new program. The arguments are
    // read by the shell, so callers quote them where needed.
    std::string command = "cd '" + dir.string() + "' && " + limits + " exec '" TAVIRO_RECORD "' " +
                          args + " >record.out 2>record.err";
    int status = std::system(command.c_str());
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "record.out"),
             slurp(dir / "record.err")};
    // The two files are read before this and removed here, so the fixture folder is left holding
    // only what the recorder wrote.
    fs::remove(dir / "record.out");
    fs::remove(dir / "record.err");
    return r;
}

// A write past 64 KiB (dash counts 512-byte blocks) fails instead of ending the program.
const std::string small_files = "trap '' XFSZ; ulimit -f 128;";

// Pages are numbered from 1 with at least two digits, so wait 3 gives wait-03.png.
std::string page_name(int wait) {
    char name[32];
    std::snprintf(name, sizeof name, "wait-%02d.png", wait);
    return name;
}

// Counts pages from 1 up to the first gap. A folder standing where a page should be also ends the
// count.
int pages_in(const fs::path& dir) {
    int n = 0;
    while (fs::is_regular_file(dir / page_name(n + 1)))
        ++n;
    return n;
}

// Turns palette indices into three bytes a pixel by way of the colours the program itself derives
// from the DAC, so images can be compared whatever palette layout their file uses.
std::vector<BYTE> rgb(const Screen& pixels, const std::vector<BYTE>& dac) {
    std::uint32_t colours[256];
    pc::dac_colours(dac.data(), colours);
    std::vector<BYTE> out(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::uint32_t c = colours[pixels[i]];
        out[i * 3] = pc::red(c), out[i * 3 + 1] = pc::green(c), out[i * 3 + 2] = pc::blue(c);
    }
    return out;
}

// A GIF's frames as RGB, each with its start and delay in hundredths.
struct GifFrame {
    std::vector<BYTE> rgb;
    int start_cs, delay_cs;
};

std::vector<GifFrame> read_gif(const fs::path& path) {
    std::vector<GifFrame> frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return frames;
    // An unreadable file gives an empty list, and a frame of unexpected form ends the list early.
    // Callers see either as missing frames.
    if (DGifSlurp(gif) == GIF_OK) {
        int start = 0;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const ColorMapObject* map = image.ImageDesc.ColorMap;
            GraphicsControlBlock gcb{};
            // Asks of each image that it cover the whole screen and bring its own colour map and
            // timing. The comparison has no code for partial images or a shared map.
            if (!map || image.ImageDesc.Width != 320 || image.ImageDesc.Height != 200 ||
                DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK)
                break;
            GifFrame f{std::vector<BYTE>(64000 * 3), start, gcb.DelayTime};
            for (int p = 0; p < 64000; ++p) {
                const GifColorType& c = map->Colors[image.RasterBits[p]];
                f.rgb[p * 3] = c.Red, f.rgb[p * 3 + 1] = c.Green, f.rgb[p * 3 + 2] = c.Blue;
            }
            // Each start is the sum of the delays before it: delays of 2 and 5 give starts of 0
            // and 2, and the file ends at 7.
            start += gcb.DelayTime;
            frames.push_back(std::move(f));
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// What the display showed at time t: the frame delivered last by then, the first frame for
// the time before it.
const Shown& shown_at(const Played& run, std::int64_t t) {
    // Finds the first frame delivered after t, so the one before it is on the display; a frame
    // delivered exactly at t already counts. The run must have at least one frame, and its frames
    // must be in ascending order.
    auto after = std::upper_bound(
        run.frames.begin(), run.frames.end(), t,
        [](std::int64_t ns, const Shown& f) { return ns < pc::frame_boundary(f.number); });
    return after == run.frames.begin() ? run.frames.front() : *(after - 1);
}

TEST_F(Intro, RecorderWritesEachWaitAsAPalettePng) {
    // The same hold as in the shared run, so page i can be compared with wait i of that run.
    Result r = record(dir, "--out pages --hold 3");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(pages_in(dir / "pages"), 11);
    for (int i = 0; i < 11; ++i) {
        fs::path page = dir / "pages" / page_name(i + 1);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, page.c_str())) << page;
        // Before the format is changed below, the image describes the file itself, so this is the
        // point at which a palette can be checked for.
        EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP) << page;
        EXPECT_EQ(image.colormap_entries, 256u) << page;
        // Asks libpng to convert to RGB. It has to come before the buffer is sized, because
        // PNG_IMAGE_SIZE depends on the format: three bytes a pixel instead of one index.
        image.format = PNG_FORMAT_RGB;
        std::vector<BYTE> got(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, got.data(), 0, nullptr)) << page;
        EXPECT_TRUE(got == rgb(played->waits[i].pixels, played->waits[i].dac)) << page;
    }
    // Removes the pages so that a later test cannot count them as its own.
    fs::remove_all(dir / "pages");
}

TEST_F(Intro, RecorderGifPlaysAtTheRunsSpeedAndShowsWhatTheDisplayShowed) {
    Result r = record(dir, "--out pages --gif run.gif --hold 3");
    EXPECT_EQ(r.status, 0);
    std::vector<GifFrame> gif = read_gif(dir / "run.gif");
    ASSERT_FALSE(gif.empty());
    for (std::size_t i = 0; i < gif.size(); ++i) {
        // Viewers play anything shorter as a tenth of a second.
        EXPECT_GE(gif[i].delay_cs, 2) << "frame " << i;
        if (i > 0) {
            EXPECT_FALSE(gif[i].rgb == gif[i - 1].rgb) << "frame " << i << " repeats";
        }
    }
    std::int64_t gif_ns = (gif.back().start_cs + gif.back().delay_cs) * 10'000'000LL;
    // The two lengths may differ by one hundredth of the run, as GIF times are whole hundredths of
    // a second.
    EXPECT_LE(std::abs(gif_ns - played->end_ns), played->end_ns / 100) << gif_ns;
    // Every 2 hundredths, as often as a GIF frame may begin, it shows the display's look.
    std::size_t at = 0;
    for (std::int64_t cs = 0; cs * 10'000'000 < played->end_ns; cs += 2) {
        // Moves on to the last GIF frame that has begun by this time. Both lists ascend, so the
        // index never goes back.
        while (at + 1 < gif.size() && gif[at + 1].start_cs <= cs)
            ++at;
        const Shown& f = shown_at(*played, cs * 10'000'000);
        ASSERT_TRUE(gif[at].rgb == rgb(played->screens[f.screen], f.dac))
            << "at " << cs << " hundredths: GIF frame " << at << ", display frame " << f.number;
    }
    fs::remove_all(dir / "pages");
    fs::remove(dir / "run.gif");
}

// Asks ffprobe for the length of a video. The result is -1 when the tool prints no number, as for
// a missing file, so callers can test for more than 0.
double seconds_by_ffprobe(const fs::path& path) {
    std::string command =
        "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lf", &seconds) != 1)
            seconds = -1;
        pclose(pipe);
    }
    return seconds;
}

using Video = std::vector<std::uint32_t>; // 960 x 720, 0x00RRGGBB

// The frames a video shows at the given times (ascending, in seconds), decoded by FFmpeg.
std::vector<Video> video_frames_at(const fs::path& path, const std::vector<double>& times) {
    std::vector<Video> shown;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return shown;
    const AVCodec* decoder = nullptr;
    // Gives a negative number when there is no video stream. The context then stays null, decoding
    // is skipped and the list comes back empty.
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        const AVRational base = format->streams[index]->time_base;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* convert = nullptr;
        Video last(960 * 720);
        bool any = false;
        auto take = [&](AVFrame* f) {
            // Timestamps count in units of the stream's time base; the product is in seconds, like
            // the requested times.
            double t = static_cast<double>(f->best_effort_timestamp) * av_q2d(base);
            // A frame stays on view until the next begins. So when one later than a requested time
            // arrives, the answer is the frame before it, still in last. One frame may answer
            // several times. A time before the first frame gets the first frame, since nothing is
            // handed out until one has been decoded.
            while (shown.size() < times.size() && any && t > times[shown.size()])
                shown.push_back(last);
            // The context is reused while size and format stay the same. BGR0 bytes read as a
            // little-endian 32-bit number are 0x00RRGGBB, the layout of Video, and SWS_POINT
            // blends no neighbouring pixels.
            convert = sws_getCachedContext(convert, f->width, f->height,
                                           static_cast<AVPixelFormat>(f->format), 960, 720,
                                           AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
            auto* to = reinterpret_cast<std::uint8_t*>(last.data());
            int pitch = 960 * 4;
            sws_scale(convert, f->data, f->linesize, 0, f->height, &to, &pitch);
            any = true;
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0)
                while (avcodec_receive_frame(codec, frame) >= 0)
                    take(frame);
            // Releases the packet's data on each turn, also for packets of other streams.
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input has ended. It then gives out the frames
        // it was still holding, without which the last pages would be lost.
        avcodec_send_packet(codec, nullptr);
        while (avcodec_receive_frame(codec, frame) >= 0)
            take(frame);
        // Times after the last frame's start get that frame.
        while (any && shown.size() < times.size())
            shown.push_back(last);
        sws_freeContext(convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Null when no decoder was found, which this call accepts.
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return shown;
}

// The page in the window's sharp look at the video's size.
Video sharp(const Wait& wait) {
    // Uses the program's own scaler, so the expected video frame is pixel for pixel what the
    // window would draw at 960 x 720.
    std::uint32_t colours[256];
    pc::dac_colours(wait.dac.data(), colours);
    Video out(960 * 720);
    pc::scale_screen(wait.pixels.data(), colours, 960, 720, pc::Look::sharp, out.data(), 960);
    return out;
}

// Peak signal-to-noise ratio over the red, green and blue of all pixels; higher is closer. A mean
// squared difference of about 259, some 16 steps a component, gives 24 dB. Both images must have
// the same size.
double psnr(const Video& a, const Video& b) {
    double squares = 0;
    for (std::size_t p = 0; p < a.size(); ++p)
        for (int shift : {0, 8, 16}) {
            double d =
                static_cast<int>(a[p] >> shift & 0xFF) - static_cast<int>(b[p] >> shift & 0xFF);
            squares += d * d;
        }
    double mean = squares / (a.size() * 3.0);
    // Equal images would divide by zero, so they are given infinity directly.
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

struct VideoCase {
    const char* file;
    // In dB; infinity: every pixel exact. The test pictures' patterns change colour at every
    // pixel, the hardest case for video's halved colour resolution.
    double least_psnr;
};

// Found by GoogleTest when it prints a parameter; otherwise it would show the bytes of the struct.
void PrintTo(const VideoCase& c, std::ostream* out) {
    *out << c.file;
}

// Inherits the suite setup as well, so this suite writes its own fixture and plays its own run to
// compare with.
class RecorderVideo : public Intro, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(RecorderVideo, LastsAsTheRunAndShowsEachPageAtItsWait) {
    const VideoCase& c = GetParam();
    Result r = record(dir, std::string("--out pages --hold 3 --video ") + c.file);
    EXPECT_EQ(r.status, 0) << r.err;
    // Within 0.02 seconds of the run's end, so neither the first page nor the last hold may be cut
    // short.
    EXPECT_NEAR(seconds_by_ffprobe(dir / c.file), played->end_ns / 1e9, 0.02);
    // Two display frames into each wait, well before its key.
    std::vector<double> times;
    for (const Wait& w : played->waits)
        times.push_back(pc::frame_boundary(w.frame + 2) / 1e9);
    std::vector<Video> frames = video_frames_at(dir / c.file, times);
    // A video that could not be opened or decoded gives fewer frames and stops the test here.
    ASSERT_EQ(frames.size(), played->waits.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Video page = sharp(played->waits[i]);
        // The lossless case: every pixel must match, and the comparison of neighbouring pages is
        // not needed.
        if (std::isinf(c.least_psnr)) {
            EXPECT_TRUE(frames[i] == page) << "wait " << i + 1;
            continue;
        }
        double quality = psnr(frames[i], page);
        EXPECT_GE(quality, c.least_psnr) << "wait " << i + 1;
        // Nearer its own page than the one before: the frame of this wait, not a neighbour's.
        if (i > 0) {
            EXPECT_GT(quality, psnr(frames[i], sharp(played->waits[i - 1])) + 1)
                << "wait " << i + 1;
        }
    }
    fs::remove_all(dir / "pages");
    fs::remove(dir / c.file);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecorderVideo,
                         ::testing::Values(VideoCase{"run.mkv", INFINITY}, VideoCase{"run.mp4", 24},
                                           VideoCase{"run.webm", 24}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the dot is cut off: run.mkv gives mkv.
                             return std::string(fs::path(info.param.file).extension()).substr(1);
                         });

TEST_F(Intro, RecorderStopsWhereAMissingFileEndsTheIntroWithTheRecordingsOfWhatWasShown) {
    const std::string no_font = "FNT file not found or disk error!\n";
    const struct {
        const char* missing;
        // Equals the number logged for the file's first opening in the font test: wm.map is first
        // opened after seven waits, so seven pages exist when the intro ends.
        int waits;
        std::string out;
        bool video; // a video besides the GIF (the longer runs only with the GIF, for time)
    } cases[] = {
        {"exd0.dat", 0, "", true},         {"d1a.ani", 1, "", true},
        {"d2c.ani", 3, "", false},         {"wm.map", 7, "", false},
        {"title.g", 9, "", false},         {"exd3.dat", 10, "", false},
        {"hangulg.fnt", 2, no_font, true}, {"ascii0.fnt", 2, no_font, false},
    };
    for (const auto& c : cases) {
        // Each case plays from its own copy lacking one file, so the shared fixture stays whole
        // for the other tests.
        fs::path copy = dir / (std::string("without-") + c.missing);
        fs::create_directories(copy);
        for (const auto& f : fs::directory_iterator(dir))
            if (f.is_regular_file() && f.path().filename() != c.missing)
                fs::copy_file(f.path(), copy / f.path().filename());
        // With --data . the intro reads the copy the recorder is started in. A hold of 0 keeps
        // these many runs short.
        Result r = record(copy, std::string("--data . --out pages --hold 0 --gif run.gif") +
                                    (c.video ? " --video run.mp4" : ""));
        // The intro's own exit status comes through, unlike the 1 and 2 the recorder uses for
        // failed writes and refused arguments.
        EXPECT_EQ(r.status, 255) << c.missing;
        EXPECT_EQ(r.out, c.out) << c.missing;
        EXPECT_EQ(pages_in(copy / "pages"), c.waits) << c.missing;
        // Complete files of what was shown; none when nothing was.
        bool shown = c.waits > 0;
        // read_gif also returns nothing for a file that is absent, so this and the next check
        // together tell a finished GIF from an empty one.
        EXPECT_EQ(!read_gif(copy / "run.gif").empty(), shown) << c.missing;
        EXPECT_EQ(fs::exists(copy / "run.gif"), shown) << c.missing;
        if (c.video) {
            EXPECT_EQ(seconds_by_ffprobe(copy / "run.mp4") > 0, shown) << c.missing;
            EXPECT_EQ(fs::exists(copy / "run.mp4"), shown) << c.missing;
        }
        fs::remove_all(copy);
    }
}

TEST_F(Intro, RecorderRemovesWhatItCouldNotFinish) {
    const struct {
        const char* what;
        std::string args, limits, message;
        int pages;
    } cases[] = {
        {"a page that cannot be written", "--gif run.gif --video run.mp4", "",
         "pages/wait-03.png: Is a directory", 2},
        {"a GIF past the file size limit", "--gif run.gif", small_files, "run.gif: ", 11},
        {"a video past the file size limit", "--video run.mp4", small_files, "run.mp4: ", 11},
        {"a missing folder for the GIF", "--gif nowhere/run.gif", "",
         "nowhere/run.gif: No such file", 0},
    };
    for (const auto& c : cases) {
        fs::create_directories(dir / "pages");
        // Only the first case expects 2 pages. A folder named like page 3 makes that write fail
        // while pages 1 and 2 go through.
        if (c.pages == 2)
            fs::create_directories(dir / "pages" / page_name(3));
        Result r = record(dir, "--out pages --hold 3 " + c.args, c.limits);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find("taviro-record: cannot write "), std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // Whichever output failed, neither recording may remain, even if the other one was being
        // written without trouble.
        EXPECT_FALSE(fs::exists(dir / "run.gif")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "run.mp4")) << c.what;
        // An upper bound, not an exact count: how many pages are out before the failure shows
        // depends on the output that fails.
        EXPECT_LE(pages_in(dir / "pages"), c.pages) << c.what;
        fs::remove_all(dir / "pages");
    }
}

TEST_F(Intro, RecorderNamesTheArgumentItRefuses) {
    const struct {
        // The shell reads this text, so '' reaches the recorder as an empty argument.
        const char* args;
        const char* message;
    } cases[] = {
        {"--bogus", "unknown option: --bogus"},
        {"extra", "unknown option: extra"},
        {"--hold", "--hold needs a value"},
        {"--out pages --gif", "--gif needs a value"},
        {"--hold 1x", "--hold: 1x is not a number of frames"},
        {"--hold -1", "--hold: -1 is not a number of frames"},
        {"--hold ''", "--hold:  is not a number of frames"},
        {"--hold 99999999999999999999", "--hold: 99999999999999999999 is not a number"},
        {"--out ''", "--out: the folder name is empty"},
        {"--out exd0.dat", "--out: exd0.dat is not a folder"},
        {"--gif ''", "--gif: the file name is empty"},
        {"--gif .", "--gif: . is a folder"},
        {"--gif new/", "--gif: new/ is a folder"},
        {"--video ''", "--video: the file name is empty"},
        {"--video run.avi", "--video: run.avi is not a .mp4, .webm or .mkv file"},
        {"--video run", "--video: run is not a .mp4, .webm or .mkv file"},
        {"--data ''", "--data:  is not a folder"},
        {"--data nowhere", "--data: nowhere is not a folder"},
    };
    for (const auto& c : cases) {
        Result r = record(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // rfind with position 0 matches only at the start, so the message must be the first thing
        // printed. The table may give just its beginning.
        EXPECT_EQ(r.err.rfind(std::string("taviro-record: ") + c.message, 0), 0u)
            << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("\nusage: taviro-record"), std::string::npos) << c.args;
        // capture is the folder used when --out is absent; a refused argument must be noticed
        // before it is created.
        EXPECT_FALSE(fs::exists(dir / "capture")) << c.args;
    }
    Result version = record(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "taviro-record " TAVIRO_VERSION "\n");
    Result help = record(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: taviro-record", 0), 0u);
}

// Output paths belong to the folder the recorder was started in, whichever data it plays.
TEST_F(Intro, RecorderFindsItsDataAndWritesWhereItWasStarted) {
    const struct {
        const char* what;
        std::string args;
    } cases[] = {
        {"the build's own data", "--hold 0 --gif run.gif"},
        {"a data folder named", "--hold 0 --gif run.gif --data '" + dir.string() + "'"},
    };
    for (const auto& c : cases) {
        // The folder holds none of the intro's files, so a run that succeeds must have found its
        // data elsewhere.
        fs::path empty = dir / "empty";
        fs::create_directories(empty);
        Result r = record(empty, c.args);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(pages_in(empty / "capture"), 11) << c.what;
        EXPECT_FALSE(read_gif(empty / "run.gif").empty()) << c.what;
        fs::remove_all(empty);
    }
    // The second case names the fixture folder as data only. Nothing may be written there.
    EXPECT_FALSE(fs::exists(dir / "capture"));
    EXPECT_FALSE(fs::exists(dir / "run.gif"));
}

// The intro's own data at the default hold: the video a user would make of it.
TEST(Recorder, FullRunAsASmallMp4ThatPlaysForTheRunsTime) {
    fs::path dir = fs::path(::testing::TempDir()) / ("full-run-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Result r = record(dir, "--video run.mp4");
    EXPECT_EQ(r.status, 0) << r.err;
    double seconds = 0;
    // The recorder reports the run's length on standard error after this text, which is 12
    // characters long, hence the + 12 below. The assertion comes first because the offset is
    // useless if the text is absent.
    std::size_t at = r.err.find(" key waits, ");
    ASSERT_NE(at, std::string::npos) << r.err;
    seconds = std::stod(r.err.substr(at + 12));
    // The whole run's length with the real data and the default hold. A change to any pause, fade
    // or hold shows up here.
    EXPECT_NEAR(seconds, 27.47, 0.005);
    EXPECT_NEAR(seconds_by_ffprobe(dir / "run.mp4"), seconds, 0.1);
    EXPECT_LT(fs::file_size(dir / "run.mp4"), 2'000'000u);
    fs::remove_all(dir);
}

} // namespace
