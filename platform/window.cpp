// The window display backend (SDL2): the monitor of the PC. Frames are shown at the mode 13h
// refresh rate on a real clock; every wait sleeps until the next frame or input event.

#include "display.h"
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
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr; // 320 x 200, as the DAC shows video memory
    SDL_Texture* scaled = nullptr; // whole multiples of the screen, for sharp pixels
    int scaled_w = 0, scaled_h = 0;
    Clock::time_point start = Clock::now();
    std::int64_t shown_frame = -1;
    int shown_mode = -1;
    std::array<BYTE, frame_buffer_size> shown_pixels{};
    std::array<BYTE, 768> shown_dac{};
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
    std::signal(SIGINT, end_on_interrupt);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail("cannot open the window");
    std::atexit(SDL_Quit);
    w.window =
        SDL_CreateWindow("TAVIRO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start_width,
                         start_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window)
        fail("cannot open the window");
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!w.renderer)
        fail("cannot draw in the window");
    w.screen = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 screen_width, screen_height);
    if (!w.screen)
        fail("cannot draw in the window");
    SDL_SetTextureScaleMode(w.screen, SDL_ScaleModeNearest);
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

// Enlarged by whole factors first (nearest), then smoothly to the final size: every pixel row
// keeps the same height, and a size that is a whole multiple stays perfectly sharp.
void render() {
    Window& w = win();
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
    SDL_Rect area = picture_area(out_w, out_h);
    int sw = screen_width * std::max(1, (area.w + screen_width - 1) / screen_width);
    int sh = screen_height * std::max(1, (area.h + screen_height - 1) / screen_height);
    if (!w.scaled || sw != w.scaled_w || sh != w.scaled_h) {
        if (w.scaled)
            SDL_DestroyTexture(w.scaled);
        w.scaled =
            SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, sw, sh);
        if (!w.scaled)
            fail("cannot draw in the window");
        SDL_SetTextureScaleMode(w.scaled, SDL_ScaleModeLinear);
        w.scaled_w = sw;
        w.scaled_h = sh;
    }
    SDL_SetRenderTarget(w.renderer, w.scaled);
    SDL_RenderCopy(w.renderer, w.screen, nullptr, nullptr);
    SDL_SetRenderTarget(w.renderer, nullptr);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.scaled, nullptr, &area);
    SDL_RenderPresent(w.renderer);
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
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.screen, nullptr, &texels, &pitch) != 0)
        return;
    static std::array<BYTE, frame_buffer_size * 3> rgb;
    if (graphics)
        frame_to_rgb(w.shown_pixels.data(), w.shown_dac.data(), rgb.data());
    else
        rgb.fill(0); // text mode: the graphics screen is gone
    for (int y = 0; y < screen_height; ++y)
        std::memcpy(static_cast<BYTE*>(texels) + y * pitch, rgb.data() + y * screen_width * 3,
                    screen_width * 3);
    SDL_UnlockTexture(w.screen);
    render();
}

// A key as a PC keyboard gives it: 0 and the scan code for an extended key.
void key_down(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    Uint16 mod = key.keysym.mod;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        bool full = SDL_GetWindowFlags(win().window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(win().window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key_push(13);
        return;
    case SDLK_ESCAPE:
        key_push(27);
        return;
    case SDLK_BACKSPACE:
        key_push(8);
        return;
    case SDLK_TAB:
        key_push(9);
        return;
    default:
        break;
    }
    if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        key_push(sym - SDLK_a + 1);
        return;
    }
    static const struct {
        SDL_Keycode sym;
        int scan;
    } extended[] = {
        {SDLK_F1, 59},     {SDLK_F2, 60},     {SDLK_F3, 61},   {SDLK_F4, 62},   {SDLK_F5, 63},
        {SDLK_F6, 64},     {SDLK_F7, 65},     {SDLK_F8, 66},   {SDLK_F9, 67},   {SDLK_F10, 68},
        {SDLK_F11, 133},   {SDLK_F12, 134},   {SDLK_HOME, 71}, {SDLK_UP, 72},   {SDLK_PAGEUP, 73},
        {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},  {SDLK_END, 79},  {SDLK_DOWN, 80}, {SDLK_PAGEDOWN, 81},
        {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    };
    for (const auto& e : extended)
        if (e.sym == sym) {
            key_push(0);
            key_push(e.scan);
            return;
        }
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
        for (const char* c = e.text.text; *c; ++c)
            if (*c >= 32 && *c < 127)
                key_push(*c);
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
