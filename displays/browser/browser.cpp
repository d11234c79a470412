// The browser display backend: the monitor of the PC in a web page. The display clock runs on
// the page's clock at the mode 13h refresh rate; every wait gives the browser its turn (the page
// paints the latest frame at its own refresh rate and delivers input meanwhile), and a key wait
// sleeps until a key or a click comes.

#include "browser.h"

#include "display.h"
#include "keyboard.h"
#include "keys.h"
#include "shown_screen.h"

#include <emscripten.h>

#include <array>
#include <cstring>

namespace {

// The page's side, in the display's script (page/display.js), which every page loads. The bodies
// are JavaScript.
// clang-format off
EM_JS(void, page_show_screen, (const pc::BYTE* rgba, int bytes), {
    Module.taviroShow(HEAPU8.subarray(rgba, rgba + bytes));
});
EM_JS(void, page_key_wait_begins, (), {
    Module.taviroKeyWait();
});
// Returns after the next key or click has been handled.
EM_ASYNC_JS(void, page_next_key, (), {
    await new Promise(resolve => Module.taviroWake = resolve);
});
EM_JS(void, page_wake, (), {
    const wake = Module.taviroWake;
    Module.taviroWake = null;
    if (wake)
        wake();
});
// A main that has slept returns to no caller, and its status would be lost: its first sleep
// unwinds it into the runtime, which then hands that status only to these handlers. The
// runtime ends with it, at once if a timer woke main (the runtime looks after such a callback),
// else right after.
EM_JS(void, page_follow_end, (), {
    Asyncify.asyncPromiseHandlers = {
        resolve(status) {
            EXITSTATUS = status;
            queueMicrotask(() => ABORT || callUserCallback(() => exit(status)));
        },
        reject(error) {
            throw error;
        },
    };
});
// Starts the named file's download, unless it began before: from beside the page, by the
// name's last part, into the named place, where the program has none of its own. A file the
// server does not have, or that does not come in time, is left out, so that the program finds
// it missing as it would on a disk.
EM_JS(void, page_fetch, (const char* name), {
    const path = UTF8ToString(name);
    const fetched = Module.taviroFetched || (Module.taviroFetched = {});
    if (path in fetched)
        return;
    const kept = () => FS.analyzePath(path).exists;
    fetched[path] = kept() ? Promise.resolve() :
        Module.taviroFetch(path.slice(path.lastIndexOf("/") + 1)).then(bytes => {
            const folder = path.slice(0, path.lastIndexOf("/"));
            if (!bytes || kept())
                return;
            if (folder)
                FS.mkdirTree(folder);
            FS.writeFile(path, bytes);
        });
});
// Returns once the named file is in, or will never be; the page names the last one asked for
// when the intro ends on it.
EM_ASYNC_JS(void, page_file_arrival, (const char* name), {
    Module.taviroOpened = UTF8ToString(name);
    await Module.taviroFetched[Module.taviroOpened];
});
// clang-format on

} // namespace

namespace pc::display {
namespace {

struct Browser {
    Browser() { page_follow_end(); }
    double start_ms = emscripten_get_now();
    displays::ShownScreen shown;
    std::array<BYTE, frame_buffer_size * 4> rgba{}; // what the page paints, as a canvas holds it
};

Browser& page() {
    static Browser b;
    return b;
}

// Hands video memory through the DAC to the page, when either changed since the last time.
void show_frame() {
    Browser& b = page();
    if (!b.shown.update())
        return;
    for (int i = 0; i < frame_buffer_size; ++i) {
        std::uint32_t c = b.shown.colours[b.shown.pixels[i]];
        BYTE* out = &b.rgba[i * 4];
        out[0] = displays::red(c);
        out[1] = displays::green(c);
        out[2] = displays::blue(c);
        out[3] = 255; // opaque
    }
    page_show_screen(b.rgba.data(), static_cast<int>(b.rgba.size()));
}

} // namespace

std::int64_t now() {
    return static_cast<std::int64_t>((emscripten_get_now() - page().start_ms) * 1e6);
}

// Slept on the browser's timers, in whole milliseconds rounded up: a wait ends up to a
// millisecond late rather than spinning through the last fraction.
void sleep_until(std::int64_t t) {
    show_frame();
    for (std::int64_t left = t - now(); left > 0; left = t - now())
        emscripten_sleep(static_cast<unsigned>((left + 999'999) / 1'000'000));
}

void wait_for_key() {
    show_frame();
    page_key_wait_begins();
    while (!key_waiting())
        page_next_key();
}

void mode_changed(int) {}

void file_wanted(const char* name) {
    page_fetch(name);
    page_file_arrival(name);
}

} // namespace pc::display

namespace displays::browser {

void fetch_files(const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        page_fetch(names[i]);
}

} // namespace displays::browser

// A key going down in the page: the page writes the browser's name for it ("Enter", "ArrowUp",
// "a", "A") into taviro_key_name and calls taviro_key; a click or tap is Enter. Keys with Ctrl,
// Alt or Meta stay the browser's.
namespace {
char key_name[32];
}
extern "C" EMSCRIPTEN_KEEPALIVE char* taviro_key_name() {
    return key_name;
}
extern "C" EMSCRIPTEN_KEEPALIVE void taviro_key() {
    // A name of one byte is a character; no other character has a PC key code.
    bool character = std::strlen(key_name) == 1;
    for (int code : character ? pc::text_key_codes(key_name) : pc::named_key_codes(key_name, false))
        pc::key_push(code);
    if (pc::key_waiting())
        page_wake();
}
