// The window display backend (SDL2): the monitor of the PC. Frames are shown at the mode 13h
// refresh rate on a real clock; every wait sleeps until the next frame or input event.

#include "window.h"

#include "clock.h"
#include "display.h"
#include "keyboard.h"
#include "keymap.h"
#include "scaler.h"
#include "vga.h"

#include <SDL.h>

#include <csignal>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pc::display {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int start_width = 960;
constexpr int start_height = 720;
constexpr double monitor_aspect = 4.0 / 3.0;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Surface* picture = nullptr; // 32-bit copy of the window, for windows of other formats
    SDL_Surface* target = nullptr;  // what was drawn into last, and at which size
    int target_w = 0, target_h = 0;
    SDL_Rect area{}; // where the screen lies in it
    ScaleAxis cols, rows;
    std::array<std::uint32_t, frame_buffer_size> screen{}; // video memory through the DAC
    Clock::time_point start = Clock::now();
    std::int64_t shown_frame = -1;
    int shown_mode = -1;
    std::array<BYTE, frame_buffer_size> shown_pixels{};
    std::array<BYTE, 768> shown_dac{};
    std::function<void(std::int64_t, std::int64_t)> observer;
};

Window& win() {
    static Window w;
    return w;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "taviro: %s: %s\n", what, SDL_GetError());
    std::exit(1);
}

// Ctrl+C in the terminal ends the program at once, with status 0, even while a wait sleeps
// inside SDL (which would take the signal and sleep on).
extern "C" void end_on_interrupt(int) {
    _exit(0);
}

void open_window() {
    Window& w = win();
    if (w.window)
        return;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's pixels are drawn here and handed to the display as they are; a GPU
    // emulated in software would only cost more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::signal(SIGINT, end_on_interrupt);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail("cannot open the window");
    std::atexit(SDL_Quit);
    w.window =
        SDL_CreateWindow("TAVIRO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start_width,
                         start_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window)
        fail("cannot open the window");
}

// The largest 4:3 area of the window, centred: mode 13h fills a VGA monitor's screen, each
// pixel 1.2 times as tall as it is wide.
SDL_Rect picture_area(int out_w, int out_h) {
    int w = out_w, h = static_cast<int>(std::lround(out_w / monitor_aspect));
    if (h > out_h) {
        h = out_h;
        w = static_cast<int>(std::lround(out_h * monitor_aspect));
    }
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// Draws the screen into the window at the window's present size, with black around it:
// straight into the window's own pixels when they are 32-bit, through a copy otherwise.
void render() {
    Window& w = win();
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface)
        return;
    bool direct = surface->format->format == SDL_PIXELFORMAT_XRGB8888 ||
                  surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (!direct && (!w.picture || w.picture->w != surface->w || w.picture->h != surface->h)) {
        SDL_FreeSurface(w.picture);
        w.picture =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!w.picture)
            fail("cannot draw in the window");
        w.target = nullptr;
    }
    SDL_Surface* target = direct ? surface : w.picture;
    if (target != w.target || target->w != w.target_w || target->h != w.target_h) {
        SDL_FillRect(target, nullptr, 0);
        w.target = target;
        w.target_w = target->w;
        w.target_h = target->h;
        w.area = picture_area(target->w, target->h);
        w.cols = scale_axis(screen_width, w.area.w);
        w.rows = scale_axis(screen_height, w.area.h);
    }
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    int pitch = target->pitch / 4;
    scale_picture(w.screen.data(), screen_width, w.cols, w.rows,
                  pixels + w.area.y * pitch + w.area.x, pitch);
    if (!direct)
        SDL_BlitSurface(w.picture, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(w.window);
}

// Shows video memory through the DAC, when either changed since the last frame shown.
void show_frame() {
    Window& w = win();
    if (!w.window)
        return;
    bool graphics = video_mode() == 0x13;
    if (w.shown_mode == video_mode() &&
        (!graphics || (std::memcmp(w.shown_pixels.data(), frame_buffer(), frame_buffer_size) == 0 &&
                       std::memcmp(w.shown_dac.data(), dac_registers(), 768) == 0)))
        return;
    w.shown_mode = video_mode();
    std::memcpy(w.shown_pixels.data(), frame_buffer(), frame_buffer_size);
    std::memcpy(w.shown_dac.data(), dac_registers(), 768);
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; graphics && i < 256; ++i) {
        const BYTE* c = w.shown_dac.data() + i * 3;
        colours[i] =
            std::uint32_t{dac_to_8bit(c[0])} << 16 | dac_to_8bit(c[1]) << 8 | dac_to_8bit(c[2]);
    }
    // In text mode the graphics screen is gone: every pixel shows colour 0, black.
    for (int i = 0; i < frame_buffer_size; ++i)
        w.screen[i] = colours[w.shown_pixels[i]];
    render();
}

// Alt+Enter is the window's own; every other key goes to the keyboard buffer.
void key_down(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        bool full = SDL_GetWindowFlags(win().window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(win().window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    for (int code : pc_key_codes(sym, key.keysym.mod))
        key_push(code);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: // the window closed, or Ctrl+C in the terminal
        std::fflush(stdout);
        std::exit(0);
    case SDL_KEYDOWN:
        key_down(e.key);
        break;
    case SDL_TEXTINPUT:
        for (int code : pc_text_codes(e.text.text))
            key_push(code);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            render();
        break;
    default:
        break;
    }
}

void handle_pending() {
    SDL_Event e;
    while (win().window && SDL_PollEvent(&e))
        handle(e);
}

// Shows the frame that began since the last one shown.
void frame_due() {
    std::int64_t frame = frame_at(now());
    if (frame > win().shown_frame) {
        win().shown_frame = frame;
        show_frame();
        if (win().observer)
            win().observer(frame, now());
    }
}

// Sleeps until the deadline, or less when an input event comes first.
void wait_event_until(std::int64_t deadline) {
    std::int64_t left = deadline - now();
    if (left <= 0)
        return;
    SDL_Event e;
    // The event wait counts whole milliseconds; the last one is slept precisely.
    if (win().window && left > 2'000'000) {
        if (SDL_WaitEventTimeout(&e, static_cast<int>(left / 1'000'000) - 1))
            handle(e);
        return;
    }
    std::this_thread::sleep_until(win().start + std::chrono::nanoseconds(deadline));
}

} // namespace

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - win().start).count();
}

void sleep_until(std::int64_t t) {
    for (;;) {
        handle_pending();
        frame_due();
        std::int64_t n = now();
        if (n >= t)
            return;
        wait_event_until(std::min(t, frame_boundary(frame_at(n) + 1)));
    }
}

void wait_for_key() {
    open_window();
    // What was drawn before the wait is shown at the next frame; after that nothing can change
    // until a key comes, so the wait sleeps on input alone.
    std::int64_t next_frame = frame_boundary(frame_at(now()) + 1);
    bool shown = false;
    for (;;) {
        handle_pending();
        if (key_waiting())
            return;
        if (!shown) {
            if (now() < next_frame) {
                wait_event_until(next_frame);
            } else {
                frame_due();
                shown = true;
            }
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEvent(&e))
            handle(e);
    }
}

void mode_set(int mode) {
    if (mode == 0x13)
        open_window();
}

} // namespace pc::display

namespace pc::window {

void on_frame_shown(std::function<void(std::int64_t, std::int64_t)> observer) {
    display::win().observer = std::move(observer);
}

} // namespace pc::window
