// The intro's data files as small pictures and fonts of known content, and a run of the intro
// on them on the headless display with everything it showed: for the intro suite, and through
// intro_fixture_run for the recorder's tests, which record the same run.
#pragma once

#include "pc.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using pc::BYTE;

using Screen = std::vector<BYTE>; // 64,000 palette indices
using Pixel = std::function<BYTE(int x, int y)>;
using Colour = std::function<BYTE(int i, int c)>; // 8-bit intensity of index i, component c

struct Picture {
    const char* name;
    int width, height;
    Pixel pixel;
};

extern const Colour banner_colours, title_colours, credits_colours;
extern const Picture banner, title, credits;
// Each scene's frames, and the world map.
extern const std::vector<Picture> sprites;
const Picture& sprite(const std::string& name);

// The twelve data files.
void write_fixture(const std::filesystem::path& dir);

struct Wait {
    Screen pixels;
    std::vector<BYTE> dac;
    std::int64_t frame; // the frame running when the wait began
    std::uint32_t heap; // far heap bytes in use then
};

struct Shown {
    std::int64_t number;
    std::size_t screen; // index into Played::screens
    std::vector<BYTE> dac;
};

struct Played {
    int status = -1;
    std::vector<Wait> waits;
    std::vector<Screen> screens; // each new content of video memory, in order
    std::vector<Shown> frames;
    std::uint32_t most_heap_at_a_frame = 0;
    std::uint32_t heap_peak = 0; // the far heap's high-water mark over the run
    int mode_at_end = 0;
    std::int64_t end_ns = 0;
    std::vector<std::pair<std::string, int>> opened; // data file, key waits begun before it
};

// The key pressed at each wait, after hold frames; at_frame is called at every frame shown.
struct Keys {
    std::int64_t hold = 3;
    std::function<std::vector<int>(int wait)> codes = [](int) { return std::vector<int>{13}; };
    std::function<void(const Played&)> at_frame = [](const Played&) {};
};

// The intro from the current directory, from a machine just reset.
Played play(const Keys& keys = {});
