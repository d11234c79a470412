// The intro end to end on the headless display, from small pictures and fonts of known content
// (intro_fixture.h): the page at every wait, the animations, fades and pauses between them, the
// data files read and the far heap held, keys typed ahead, and a heap too small.

#include "headless.h"
#include "intro_fixture.h"
#include "taviro.h"
#include "vga256.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- The screens the intro should show ----------------------------------------------------

Screen picture(const Picture& p) {
    Screen s(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            s[y * 320 + x] = p.pixel(x, y);
    return s;
}

void paste(Screen& s, const Picture& p, int at_x, int at_y) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            s[(at_y + y) * 320 + at_x + x] = p.pixel(x, y);
}

// A rectangle of a picture buffer, whose rows run on into the next.
void cut(Screen& s, const Screen& from, int x1, int y1, int x2, int y2, int at_x, int at_y) {
    for (int y = y1; y <= y2; ++y)
        std::copy_n(from.begin() + y * 320 + x1, x2 - x1 + 1,
                    s.begin() + (at_y + y - y1) * 320 + at_x);
}

struct Line {
    int x, y, gradient;
    std::u8string text;
};

int width(const std::u8string& text) {
    int w = 0;
    for (std::size_t i = 0; i < text.size(); i += text[i] < 0x80 ? 1 : 3)
        w += text[i] < 0x80 ? 8 : 16;
    return w;
}

void write_text(Screen& s, const std::vector<Line>& lines) {
    for (const Line& l : lines)
        for (int row = 0; row < 16; row += 2)
            std::fill_n(s.begin() + (l.y + row) * 320 + l.x, width(l.text),
                        BYTE(15 + (l.gradient ? row : 0)));
}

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

Screen banner_page() {
    Screen s(64000), from = picture(banner);
    cut(s, from, 1, 1, 320, 64, 0, 60);
    return s;
}

Screen scene(std::initializer_list<const char*> frames, int at_x, int at_y) {
    Screen s(64000);
    for (const char* f : frames)
        paste(s, sprite(f), at_x, at_y);
    return s;
}

Screen scene3(int frames) {
    Screen s(64000), from = picture(banner);
    const int rects[3][6] = {
        {168, 68, 215, 197, 145, 40}, {267, 68, 320, 197, 148, 40}, {215, 68, 263, 197, 145, 40}};
    for (int f = 0; f < frames; ++f)
        cut(s, from, rects[f][0], rects[f][1], rects[f][2], rects[f][3], rects[f][4], rects[f][5]);
    return s;
}

Screen with_text(Screen s, const std::vector<Line>& lines) {
    write_text(s, lines);
    return s;
}

std::vector<BYTE> dac_of(const Colour& colour) {
    std::vector<BYTE> dac(768);
    for (int i = 0; i < 768; ++i)
        dac[i] = colour(i / 3, i % 3) >> 2;
    return dac;
}

class Intro : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = fs::path(::testing::TempDir()) / ("intro-" + std::to_string(getpid()));
        write_fixture(dir);
        fs::current_path(dir);
        played = new Played(play());
    }
    static void TearDownTestSuite() {
        delete played;
        fs::current_path("/");
        fs::remove_all(dir);
    }
    static inline fs::path dir;
    static inline Played* played = nullptr;
};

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
    ASSERT_EQ(played->waits.size(), std::size(pages));
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const Screen& got = played->waits[i].pixels;
        auto diff = std::mismatch(got.begin(), got.end(), pages[i].screen.begin());
        EXPECT_TRUE(diff.first == got.end())
            << pages[i].page << ": first difference at x " << (diff.first - got.begin()) % 320
            << ", y " << (diff.first - got.begin()) / 320 << ": " << int(*diff.first)
            << " instead of " << int(*diff.second);
    }
}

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
    const std::vector<BYTE> master = dac_of(banner_colours), own = dac_of(credits_colours);
    ASSERT_EQ(played->waits.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(played->waits[i].dac, i == 10 ? own : master) << "wait " << i + 1;
}

// The screens shown between two waits, as they follow each other.
std::vector<Screen> shown_between(const Played& run, std::size_t wait, std::size_t next) {
    std::vector<Screen> screens;
    for (const Shown& f : run.frames)
        if (f.number > run.waits[wait].frame && f.number <= run.waits[next].frame &&
            (screens.empty() || screens.back() != run.screens[f.screen]))
            screens.push_back(run.screens[f.screen]);
    return screens;
}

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
    ASSERT_EQ(shown.size(), 4u);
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

TEST_F(Intro, BannerFadesInAgainBeforeTheFirstScene) {
    const std::vector<BYTE> master = dac_of(banner_colours), black(768, 0);
    const Screen strip = banner_page();
    bool went_black = false, came_back = false;
    for (const Shown& f : played->frames)
        if (f.number > played->waits.at(0).frame && played->screens[f.screen] == strip) {
            went_black |= f.dac == black;
            came_back |= went_black && f.dac == master;
        }
    EXPECT_TRUE(went_black);
    EXPECT_TRUE(came_back);
}

TEST_F(Intro, MapIsFollowedByItsWaitWithoutAPause) {
    ASSERT_EQ(played->waits.size(), 11u);
    EXPECT_EQ(played->waits[7].frame, played->waits[6].frame + 3);
    // An animation, by contrast, pauses after each of its frames.
    EXPECT_GT(played->waits[3].frame, played->waits[2].frame + 3);
}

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
    ASSERT_EQ(played->waits.size(), std::size(held));
    for (std::size_t i = 0; i < std::size(held); ++i)
        EXPECT_EQ(played->waits[i].heap, held[i]) << "wait " << i + 1;
    EXPECT_EQ(played->most_heap_at_a_frame, 64000u);
    // At most one picture and, during a text page, the four font blocks: scene 3 holds both.
    EXPECT_EQ(played->heap_peak, 64000u + 5120 + 2816 + 3584 + 1536);
}

TEST_F(Intro, KeysTypedAheadEndLaterWaitsAtOnce) {
    const struct {
        const char* what;
        Keys keys;
        std::size_t asked;
    } cases[] = {
        {"an extended key",
         {3,
          [](int w) {
              return w == 1 ? std::vector{0, 72} : std::vector{13};
          }},
         10},
        {"a burst of three",
         {3,
          [](int w) {
              return w == 4 ? std::vector{13, 13, 13} : std::vector{13};
          }},
         9},
        {"a key during the first animation",
         {3, [](int) { return std::vector{13}; },
          [](const Played& r) {
              if (r.waits.size() == 1 && r.screens.size() == 2 && r.frames.back().screen == 1 &&
                  r.frames[r.frames.size() - 2].screen == 0)
                  displays::headless::type_ahead(' ');
          }},
         10},
    };
    for (const auto& c : cases) {
        Played r = play(c.keys);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.waits.size(), c.asked) << c.what;
        EXPECT_EQ(r.opened.size(), played->opened.size()) << c.what;
    }
}

TEST_F(Intro, NoMemoryForThePictureEndsWithTheMessage) {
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

} // namespace
