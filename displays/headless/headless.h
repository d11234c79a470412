// The headless display: the PC without a window. Its clock is virtual and moves one frame
// (1 / 70.086 s) per retrace, only while the program waits; the caller supplies the keys and
// receives every frame shown. The same run gives the same frames. Frames are shown only while
// the program waits (vertical_retrace, the fades, pc::delay_frames, getch): one that draws and
// never waits shows nothing.
#pragma once

#include "pc.h"

#include <functional>
#include <vector>

namespace displays::headless {

struct Frame {
    std::int64_t number; // frames since the clock started
    int mode;
    const pc::BYTE* pixels; // 64,000 palette indices
    const pc::BYTE* dac;    // 768 six-bit intensities
};
// Called once per frame shown, in order; the pointers are good only during the call. A
// frame that repeats the last one unchanged is still reported (its number tells the time).
void on_frame(std::function<void(const Frame&)> sink);

// A key wait that finds no key typed ahead asks for the next key press: how many frames pass
// before it, and the codes it gives (two for an extended key: 0 and the scan code). Without a
// source such a wait is a fault of the caller: one line on standard error, in the program's
// name, then abort.
struct KeyPress {
    std::int64_t after_frames = 0;
    std::vector<int> codes{13};
};
void on_key_wait(std::function<KeyPress()> source);

void type_ahead(int code);   // a code getch will give before asking the source
std::int64_t frame_number(); // the frame now running
std::int64_t now_ns();       // the virtual clock, in nanoseconds since it started

// Clock back to 0, VGA as after power-on, no keys, no callbacks.
void reset();

} // namespace displays::headless

// The name of the release before, kept for this one: pc::headless.
namespace pc {
namespace headless = displays::headless;
} // namespace pc
