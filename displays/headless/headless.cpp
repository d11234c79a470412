// The headless display backend.

#include "headless.h"

#include "clock.h"
#include "display.h"
#include "executable.h"
#include "keyboard.h"
#include "machine.h"
#include "vga.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace displays::headless {

using namespace pc;
namespace {

struct Headless {
    std::int64_t now = 0;
    std::function<void(const Frame&)> sink;
    std::function<KeyPress()> key_source;
};

// Built on the first call, so callbacks may be set at any time, even while other statics are being
// initialised.
Headless& state() {
    static Headless h;
    return h;
}

} // namespace

void on_frame(std::function<void(const Frame&)> sink) {
    state().sink = std::move(sink);
}
void on_key_wait(std::function<KeyPress()> source) {
    state().key_source = std::move(source);
}
void type_ahead(int code) {
    key_push(code);
}
std::int64_t frame_number() {
    return frame_at(state().now);
}
std::int64_t now_ns() {
    return state().now;
}

// Drops the callbacks along with the clock, so on_frame and on_key_wait have to be called after
// it.
void reset() {
    state() = Headless{};
    reset_machine();
}

} // namespace displays::headless

namespace pc::display {

std::int64_t now() {
    return displays::headless::state().now;
}

// Shows each frame whose boundary lies after the present time and no later than t: from within
// frame 5 to just past boundary 7, frames 6 and 7. The clock is moved before the sink runs, so
// now_ns() there gives that frame's boundary. A t already past shows nothing and leaves the clock
// alone.
void sleep_until(std::int64_t t) {
    auto& h = displays::headless::state();
    for (std::int64_t frame = frame_at(h.now) + 1; frame_boundary(frame) <= t; ++frame) {
        h.now = frame_boundary(frame);
        if (h.sink)
            h.sink({frame, video_mode(), frame_buffer(), dac_registers()});
    }
    if (t > h.now)
        h.now = t;
}

void wait_for_key() {
    auto& h = displays::headless::state();
    // A press without codes (a modifier alone) leaves the wait waiting.
    while (!key_waiting()) {
        // Without a source no key could ever arrive, and this loop would never end.
        if (!h.key_source) {
            std::fprintf(stderr, "%s: a key wait on the headless display, with no key to press\n",
                         pc::program_name().c_str());
            std::abort();
        }
        displays::headless::KeyPress press = h.key_source();
        // The delay runs before the codes are pushed, so the frames leading up to the press are
        // shown while the key is still up.
        delay_frames(static_cast<int>(press.after_frames));
        for (int code : press.codes)
            key_push(code);
    }
}

// Nothing to do: sleep_until reads the mode afresh for each frame.
void mode_changed(int) {}

void file_wanted(const char*) {}

} // namespace pc::display
