// The intro end to end on the headless display, from small pictures and fonts of known content
// (intro_fixture.h): the page at every wait, the animations, fades and pauses between them, the
// data files read and the far heap held, keys typed ahead, and a heap too small; and that
// taviro-facts tells the build and the scripts what the intro draws and reads.

#include "facts.h"
#include "headless.h"
#include "intro_fixture.h"
#include "johab.h"
#include "taviro.h"
#include "test_support.h"
#include "vga256.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- The screens the intro should show ----------------------------------------------------

Screen picture(const Picture& p) {
    // For pictures of the full 320 by 200 only; smaller ones go through paste.
    Screen s(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            s[y * 320 + x] = p.pixel(x, y);
    return s;
}

// There is no clipping, so the picture must fit at its place. The map, 180 by 108 at (70, 46),
// ends at column 249 and row 153.
void paste(Screen& s, const Picture& p, int at_x, int at_y) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            s[(at_y + y) * 320 + at_x + x] = p.pixel(x, y);
}

// A line of text with its top left corner in pixels. The comparison lets the Facts tests match
// whole pages of lines at once.
struct Line {
    int x, y, gradient;
    std::u8string text;
    bool operator==(const Line&) const = default;
};

// Width in pixels of UTF-8 text. A byte below 0x80 is a character 8 wide; anything else is taken
// as a Hangul syllable of three bytes, 16 wide. "TAVFAN에게" gives 6 * 8 + 2 * 16 = 80. Other
// non-ASCII characters would need their own byte count here.
int width(const std::u8string& text) {
    int w = 0;
    for (std::size_t i = 0; i < text.size(); i += text[i] < 0x80 ? 1 : 3)
        w += text[i] < 0x80 ? 8 : 16;
    return w;
}

// The fixture's glyphs all look alike, so a line of text is a set of solid bars on its even rows,
// and blanks count as much as letters. Plain text has colour 15; with a gradient the colour grows
// with the row, from 15 at row 0 to 29 at row 14. The fixture's sprites and credits picture start
// at 40 or above, so text can't be mistaken for them.
void write_text(Screen& s, const std::vector<Line>& lines) {
    for (const Line& l : lines)
        for (int row = 0; row < 16; row += 2)
            std::fill_n(s.begin() + (l.y + row) * 320 + l.x, width(l.text),
                        BYTE(15 + (l.gradient ? row : 0)));
}

// The blanks at the ends of some lines matter, as each widens the bar by 8 pixels: the first line
// is 4 * 8 + 16 + 5 * 8 + 2 * 8 = 104 wide.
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

// The rectangles cut from the banner's picture: corners, then the screen position.
const int banner_cut[6] = {1, 1, 320, 64, 0, 60};
// Both corners are inclusive. The cuts are 48, 54 and 49 columns wide and 130 rows high, so they
// fill columns 145 to 192, 148 to 201 and 145 to 193 of screen rows 40 to 169. None covers the one
// before it completely, or is left whole by the next.
const int scene3_cuts[3][6] = {
    {168, 68, 215, 197, 145, 40}, {267, 68, 320, 197, 148, 40}, {215, 68, 263, 197, 145, 40}};

// A rectangle of a picture buffer, whose rows run on into the next.
void cut(Screen& s, const Screen& from, const int (&c)[6]) {
    // x2 may be 320, one past the last column: the copy then ends on the first pixel of the next
    // picture row. In the banner's first row it takes offsets 321 to 640, and 640 is pixel (0, 2).
    // Such a cut must not reach the last row, 199, or it would read past the buffer.
    const int x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3], at_x = c[4], at_y = c[5];
    for (int y = y1; y <= y2; ++y)
        std::copy_n(from.begin() + y * 320 + x1, x2 - x1 + 1,
                    s.begin() + (at_y + y - y1) * 320 + at_x);
}

// Just rows 60 to 123 are filled; the rest stays 0.
Screen banner_page() {
    Screen s(64000), from = picture(banner);
    cut(s, from, banner_cut);
    return s;
}

// The order of the names counts, since each frame is pasted over those before it at the same
// corner. After d1a, d1b and d1c, 60, 50 and 40 wide, the rims of the first two still show; d2b,
// larger than d2a, hides it.
Screen scene(std::initializer_list<const char*> frames, int at_x, int at_y) {
    Screen s(64000);
    for (const char* f : frames)
        paste(s, sprite(f), at_x, at_y);
    return s;
}

// The screen after the first so many cuts of scene 3, from 1 to 3, starting from a cleared one.
Screen scene3(int frames) {
    Screen s(64000), from = picture(banner);
    for (int f = 0; f < frames; ++f)
        cut(s, from, scene3_cuts[f]);
    return s;
}

// Takes the screen by value, so the caller's scene stays without text and can serve for the wait
// before.
Screen with_text(Screen s, const std::vector<Line>& lines) {
    write_text(s, lines);
    return s;
}

// The DAC holds six bits per component, so an intensity of 255 becomes 63. Entry i is component i
// % 3 of colour i / 3: entry 5 is the blue of colour 1.
std::vector<BYTE> dac_of(const Colour& colour) {
    std::vector<BYTE> dac(768);
    for (int i = 0; i < 768; ++i)
        dac[i] = colour(i / 3, i % 3) >> 2;
    return dac;
}

// One run of the intro, made before the first test and shared by the tests of this suite, which
// only read it. A test that needs other keys makes a Played of its own.
class Intro : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process ID keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::path(::testing::TempDir()) / ("intro-" + std::to_string(getpid()));
        write_fixture(dir);
        // The intro opens its files by bare name, so this has to come before play.
        fs::current_path(dir);
        played = new Played(play());
    }
    static void TearDownTestSuite() {
        delete played;
        // Leaves the directory before it is removed.
        fs::current_path("/");
        fs::remove_all(dir);
    }
    static inline fs::path dir;
    static inline Played* played = nullptr;
};

// The eleven are the banner, a picture and a text page for each of four scenes, the title and the
// credits. Mode 3 is the 80-column colour text mode.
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
    // Stops here on another count, as the loop indexes the waits by page.
    ASSERT_EQ(played->waits.size(), std::size(pages));
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const Screen& got = played->waits[i].pixels;
        // The iterators are read only in the message, which is built only on a failure. On a match
        // both stand at the end and must not be dereferenced.
        auto diff = std::mismatch(got.begin(), got.end(), pages[i].screen.begin());
        EXPECT_TRUE(diff.first == got.end())
            << pages[i].page << ": first difference at x " << (diff.first - got.begin()) % 320
            << ", y " << (diff.first - got.begin()) / 320 << ": " << int(*diff.first)
            << " instead of " << int(*diff.second);
    }
}

// Checks against the pixel formula itself, not through cut, so that a mistake in cut can't hide
// one in the intro. For k = 0, screen row 60 starts with pixel (1, 1) and ends with (319, 1) and
// (0, 2).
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

// The title's file has a palette of its own too, yet its wait, index 9, must still find the master
// palette, which is the banner's. Only index 10, the credits, differs.
TEST_F(Intro, DacHoldsTheMasterPaletteAtEveryWaitButTheCreditsOwn) {
    const std::vector<BYTE> master = dac_of(banner_colours), own = dac_of(credits_colours);
    ASSERT_EQ(played->waits.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(played->waits[i].dac, i == 10 ? own : master) << "wait " << i + 1;
}

// The screens shown between two waits, as they follow each other.
std::vector<Screen> shown_between(const Played& run, std::size_t wait, std::size_t next) {
    // Takes the frames after the one running when the first wait began, up to and including the
    // one running when the next began. Repeats in a row count once. The list usually opens with
    // the page of the first wait, which stays up until the key comes.
    std::vector<Screen> screens;
    for (const Shown& f : run.frames)
        if (f.number > run.waits[wait].frame && f.number <= run.waits[next].frame &&
            (screens.empty() || screens.back() != run.screens[f.screen]))
            screens.push_back(run.screens[f.screen]);
    return screens;
}

// Both lists begin with the page still on screen from the wait before. Waits 4 and 5, counted from
// 0, are the text page of scene 2 and the picture of scene 3.
TEST_F(Intro, EachAnimationFrameIsSeenAndLeftForTheNext) {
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
    // Needed before shown[2] and shown[3] are read below.
    ASSERT_EQ(shown.size(), 4u);
    // Screen rows 40 to 169 are picture rows 68 to 197.
    for (int y = 40; y < 170; ++y) {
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

// The strip must be seen under an all-black DAC and later under the full master palette.
TEST_F(Intro, BannerFadesInAgainBeforeTheFirstScene) {
    const std::vector<BYTE> master = dac_of(banner_colours), black(768, 0);
    const Screen strip = banner_page();
    bool went_black = false, came_back = false;
    for (const Shown& f : played->frames)
        if (f.number > played->waits.at(0).frame && played->screens[f.screen] == strip) {
            // The order of these two lines matters: the master palette counts only once black has
            // been seen. The frames before the fade-out, already in full colour, would otherwise
            // pass for the fade-in.
            went_black |= f.dac == black;
            came_back |= went_black && f.dac == master;
        }
    EXPECT_TRUE(went_black);
    EXPECT_TRUE(came_back);
}

TEST_F(Intro, MapIsFollowedByItsWaitWithoutAPause) {
    ASSERT_EQ(played->waits.size(), 11u);
    // 3 is the default hold in Keys: the key ends wait 7 three frames after it began, and the
    // map's wait begins in that same frame, with no time in between for a pause.
    EXPECT_EQ(played->waits[7].frame, played->waits[6].frame + 3);
    // An animation, by contrast, pauses after each of its frames.
    EXPECT_GT(played->waits[3].frame, played->waits[2].frame + 3);
}

// The number beside each file is the count of waits begun before it was opened. The fonts thus
// appear once per text page, with 2, 4, 6, 8 and 10, and exd0.dat a second time for scene 3, with
// 5.
TEST_F(Intro, FontsAreReadForEachTextPageAndReleasedBeforeItsWait) {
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
    // The picture buffer is held at the banner, at both waits of scene 3, which cuts from it, at
    // the title and at the credits.
    ASSERT_EQ(played->waits.size(), std::size(held));
    for (std::size_t i = 0; i < std::size(held); ++i)
        EXPECT_EQ(played->waits[i].heap, held[i]) << "wait " << i + 1;
    EXPECT_EQ(played->most_heap_at_a_frame, 64000u);
    // At most one picture and, during a text page, the four font blocks: scene 3 holds both.
    EXPECT_EQ(played->heap_peak, 64000u + 5120 + 2816 + 3584 + 1536);
}

// Every code left over from one key press ends a later wait without a call of the wait callback,
// so it takes one off the eleven waits recorded.
TEST_F(Intro, KeysTypedAheadEndLaterWaitsAtOnce) {
    const struct {
        const char* what;
        Keys keys;
        std::size_t asked;
    } cases[] = {
        {"an extended key",
         {3,
          [](int w) {
              // The extended key gives two codes: 0 ends the first wait and 72 the second, which
              // leaves 10.
              return w == 1 ? std::vector{0, 72} : std::vector{13};
          }},
         10},
        {"a burst of three",
         {3,
          [](int w) {
              // The first code ends wait 4 and the other two end the two waits after it: 11 - 2 =
              // 9.
              return w == 4 ? std::vector{13, 13, 13} : std::vector{13};
          }},
         9},
        {"a key during the first animation",
         {3, [](int) { return std::vector{13}; },
          [](const Played& r) {
              // True at one frame only, the first to show the second screen, so a single key is
              // typed. Without the test of the frame before, each frame of that screen would add
              // another. That frame exists, since screen 0 was shown first.
              if (r.waits.size() == 1 && r.screens.size() == 2 && r.frames.back().screen == 1 &&
                  r.frames[r.frames.size() - 2].screen == 0)
                  displays::headless::type_ahead(' ');
          }},
         10},
    };
    // The full count of opened files shows that no page was left out, though fewer waits were
    // asked for.
    for (const auto& c : cases) {
        Played r = play(c.keys);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.waits.size(), c.asked) << c.what;
        EXPECT_EQ(r.opened.size(), played->opened.size()) << c.what;
    }
}

TEST_F(Intro, NoMemoryForThePictureEndsWithTheMessage) {
    // EXPECT_EXIT runs the block in a child process, so neither the heap limit nor the redirected
    // output reaches the other tests. It matches standard error alone, hence the dup2 that sends
    // standard output there. The limit is one byte short of the 64,000 a picture takes.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            displays::headless::reset();
            displays::headless::on_key_wait([] { return displays::headless::KeyPress{}; });
            pc::far_set_limit(63999);
            taviro::main();
        },
        ::testing::ExitedWithCode(255), "^Error Not enough memory for PCX buffer!\n$");
}

// --- taviro-facts: what the intro draws, for the build and the scripts ------------------------

std::string json(const taviro::Facts& facts) {
    std::ostringstream out;
    taviro::write_json(out, facts);
    return out.str();
}

std::string hex(const std::string& bytes) {
    std::string out;
    // The bytes are taken as unsigned: a negative char would be widened to eight digits starting
    // with ff, and snprintf would keep just the first two.
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        out += pair;
    }
    return out;
}

// The line of the output where the k-th record of a list stands.
std::size_t record_line(const std::vector<std::string>& lines, const std::string& list,
                        std::size_t k) {
    // Relies on the layout of the output: the list's heading on a line of its own, then one record
    // per line. With the heading at index 4, record 2 is at index 7.
    const auto start = std::find(lines.begin(), lines.end(), "  \"" + list + "\": [");
    // Not an ASSERT, which can't be used in a function that returns a value. Without the heading
    // the result lies past the end of lines, so callers must not index with it unchecked.
    EXPECT_NE(start, lines.end()) << list;
    return start - lines.begin() + 1 + k;
}

// A record's text as a reader takes it (none of the intro's texts needs an escape).
std::u8string text_field(const std::string& record) {
    // Reads up to the next quote, so it would cut a text with an escaped quote short. A record
    // without the field gives a text that no page has, and the comparison fails.
    const std::string key = "\"text\": \"";
    const std::size_t from = record.find(key);
    if (from == std::string::npos)
        return u8"(no text)";
    const std::size_t begin = from + key.size();
    const std::string text = record.substr(begin, record.find('"', begin) - begin);
    return std::u8string(text.begin(), text.end());
}

TEST(Facts, ToolPrintsTheIntrosTables) {
    // timeout ends a tool that hangs after 30 seconds with a status other than 0, which the check
    // of pclose then reports.
    std::FILE* tool = popen("timeout 30 '" TAVIRO_FACTS "'", "r");
    ASSERT_NE(tool, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, tool)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(tool), 0);
    EXPECT_EQ(out, json(taviro::intro_facts()));
}

// Each text as the output gives it, in UTF-8 and in Johab: the lines each text page is checked
// for above.
TEST(Facts, TextsAreTheLinesOfThePagesTheyName) {
    // The keys are wait numbers counted from 1: the text of scene 1 is the third wait.
    const std::map<int, std::vector<Line>> shown{
        {3, dhan1}, {5, dhan2}, {7, dhan3}, {9, dhan4}, {11, credit_lines}};
    const taviro::Facts facts = taviro::intro_facts();
    const auto out = lines_of(json(facts));
    std::map<int, std::vector<Line>> got;
    for (std::size_t k = 0; k < facts.texts.size(); ++k) {
        const auto& [page, line] = facts.texts[k];
        // at throws if the list was not found, where [] would read past the end.
        const std::string& record = out.at(record_line(out, "texts", k));
        const std::u8string text = text_field(record);
        got[page].push_back({line.x, line.y, line.gradient, text});
        EXPECT_EQ(line.text, johab::from_utf8(std::string(text.begin(), text.end())));
        EXPECT_NE(record.find("\"johab\": \"" + hex(line.text) + "\""), std::string::npos)
            << record;
    }
    // Compares whole pages, so a line that is missing, extra, out of order or on another page
    // fails as well.
    EXPECT_EQ(got, shown);
}

// The order counts too: the banner's cut first, then those of scene 3 in the order they are shown.
TEST(Facts, CutsAreTheRectanglesOfTheBannersPicture) {
    std::vector<std::array<int, 6>> cuts;
    for (const auto& [name, c] : taviro::intro_facts().cuts)
        cuts.push_back({c.x1, c.y1, c.x2, c.y2, c.screen_x, c.screen_y});
    std::vector<std::array<int, 6>> expected{std::to_array(banner_cut)};
    for (const auto& c : scene3_cuts)
        expected.push_back(std::to_array(c));
    EXPECT_EQ(cuts, expected);
}

TEST_F(Intro, FactsNameTheDataFilesInTheOrderTheyAreFirstRead) {
    // Keeps the first opening of each name, as exd0.dat and the fonts are read more than once: 21
    // openings come down to 12 files.
    std::vector<std::string> first;
    for (const auto& [name, waits] : played->opened)
        if (std::find(first.begin(), first.end(), name) == first.end())
            first.push_back(name);
    EXPECT_EQ(taviro::intro_facts().data_files, first);
}

// A change planted in the k-th entry of a list changes that entry's line of the output alone,
// which then shows what was planted.
void expect_shown(const std::string& list, std::size_t k,
                  const std::function<void(taviro::Facts&)>& plant, const std::string& shown) {
    taviro::Facts planted = taviro::intro_facts();
    plant(planted);
    const auto before = lines_of(json(taviro::intro_facts())), after = lines_of(json(planted));
    // A planted change may not add or remove lines, or the comparison line by line would not hold.
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(i);
    const std::size_t line = record_line(before, list, k);
    // An ASSERT here leaves this helper only; the calling loop goes on with its next entry.
    ASSERT_EQ(changed, std::vector<std::size_t>{line}) << list << " " << k;
    EXPECT_NE(after[line].find(shown), std::string::npos) << after[line];
}

TEST(Facts, APlantedChangeShowsInItsEntrysLine) {
    const taviro::Facts facts = taviro::intro_facts();
    // The quotes in the text make the output escape them, which the intro's own texts never need.
    // This string outlives the calls below, so the pointer from c_str() stays good while the facts
    // are written.
    const std::string planted = johab::from_utf8("바뀐 \"줄\"");
    const std::string planted_record = R"("text": "바뀐 \"줄\"", "johab": ")" + hex(planted) + "\"";
    // Each field is planted alone, in every entry, so a value written from the wrong entry or as a
    // constant is noticed. The new y is one more than the entry's own, and 99 is no page of the
    // intro.
    for (std::size_t k = 0; k < facts.texts.size(); ++k) {
        const taviro::TextLine& l = facts.texts[k].line;
        expect_shown(
            "texts", k, [&](taviro::Facts& f) { f.texts[k].line.text = planted.c_str(); },
            planted_record);
        expect_shown(
            "texts", k, [&](taviro::Facts& f) { ++f.texts[k].line.y; },
            "\"y\": " + std::to_string(l.y + 1) + ",");
        expect_shown(
            "texts", k, [&](taviro::Facts& f) { f.texts[k].page = 99; }, "\"page\": 99,");
    }
    for (std::size_t k = 0; k < facts.cuts.size(); ++k)
        expect_shown(
            "cuts", k, [&](taviro::Facts& f) { ++f.cuts[k].cut.screen_x; },
            "\"screen_x\": " + std::to_string(facts.cuts[k].cut.screen_x + 1) + ",");
    for (std::size_t k = 0; k < facts.data_files.size(); ++k)
        expect_shown(
            "data_files", k, [&](taviro::Facts& f) { f.data_files[k] = "planted.dat"; },
            "\"planted.dat\"");
}

} // namespace
