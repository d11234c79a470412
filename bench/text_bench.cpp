// hanxy drawing the longest line of the story and the eleven lines of the credits, with the
// generated fonts, on the headless display.

#include "headless.h"
#include "johab.h"
#include "vga256.h"

#include <benchmark/benchmark.h>

namespace {

// Being constexpr, the conversion from UTF-8 happens at compile time, so the timed loops spend
// nothing on it.
constexpr auto longest_line = johab::text(u8"지구연방국인 맥페이드 웰의 주컴퓨터");

// The text pointers stay good because the c arrays they point into live at namespace scope, for
// the whole run.
struct Line {
    std::int16_t y, gradient;
    const char* text;
};

constexpr auto c1 = johab::text(u8"이상이!");
constexpr auto c2 = johab::text(u8"타비로");
constexpr auto c3 = johab::text(u8"데모애용!!!");
constexpr auto c4 = johab::text(u8"음악,맾출력");
constexpr auto c5 = johab::text(u8",프로그램밍");
constexpr auto c6 = johab::text(u8"등...자신!!");
constexpr auto c7 = johab::text(u8"있으신분들은");
constexpr auto c8 = johab::text(u8"주져하지말고");
constexpr auto c10 = johab::text(u8"TAVFAN에게");
constexpr auto c11 = johab::text(u8"매일을!!!!!!");
// The first line alone has gradient 1 and 16 rows to itself; the others follow 15 apart, from 16
// to 151.
const Line credits[] = {{0, 1, c1.data()},    {16, 0, c2.data()},  {31, 0, c3.data()},
                        {46, 0, c4.data()},   {61, 0, c5.data()},  {76, 0, c6.data()},
                        {91, 0, c7.data()},   {106, 0, c8.data()}, {121, 0, "ON SORINET"},
                        {136, 0, c10.data()}, {151, 0, c11.data()}};

class Text : public benchmark::Fixture {
  public:
    // Runs outside the timed loop, so loading the fonts is not measured. The reset comes first,
    // since it would undo a mode already set.
    void SetUp(benchmark::State&) override {
        displays::headless::reset();
        setvmode(0x13);
        inithan("hangulg.fnt", "ascii0.fnt");
    }
    void TearDown(benchmark::State&) override { hanend(); }
};

BENCHMARK_F(Text, LongestStoryLine)(benchmark::State& state) {
    for (auto _ : state)
        hanxy(20, 48, 0, "%s", longest_line.data());
}

// One iteration is all eleven calls, so the time reported is for the whole block of credits, not
// for a line.
BENCHMARK_F(Text, ElevenCreditsLines)(benchmark::State& state) {
    for (auto _ : state)
        for (const Line& line : credits)
            hanxy(0, line.y, line.gradient, "%s", line.text);
}

} // namespace
