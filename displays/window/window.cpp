// The window display backend (SDL2): the monitor of the PC. Frames are shown at the mode 13h
// refresh rate on a real clock; every wait sleeps until the next frame or input event.
//
// A frame reaches the window by one of two paths: through SDL's accelerated renderer where
// there is one (the screen as a texture, enlarged by whole multiples with nearest neighbour,
// then to the window's size with linear filtering), or drawn by the scaler straight into the
// window's pixels.

#include "window.h"

#include "clock.h"
#include "display.h"
#include "executable.h"
#include "interrupts.h"
#include "keyboard.h"
#include "keymap.h"
#include "scaler.h"
#include "shown_screen.h"
#include "shown_screen_png.h"
#include "utf8_path.h"
#include "whole_file.h"
#include "x11.h"

#include <SDL.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace displays::window {
namespace {

using namespace pc;
using Clock = std::chrono::steady_clock;

struct Window {
    Settings settings;
    SDL_Window* window = nullptr;
    bool own_fullscreen = false; // full screen done here, for want of a window manager
    SDL_Rect windowed{};         // the window's place before that

    // The accelerated path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame = nullptr;    // the screen, 320 x 200
    SDL_Texture* enlarged = nullptr; // the screen at whole multiples, for the sharp look
    int enlarged_w = 0, enlarged_h = 0;

    // The software path.
    SDL_Surface* picture = nullptr; // 32-bit copy of the window, for windows of other formats
    SDL_Surface* target = nullptr;  // what was drawn into last, and at which size
    int target_w = 0, target_h = 0;
    Area area{}; // where the screen lies in it
    Scaler scaler;

    Clock::time_point start = Clock::now();
    std::int64_t shown_frame = -1;
    ShownScreen shown;
    std::function<void(std::int64_t, std::int64_t)> observer;
    std::function<void(const Settings&)> settings_observer;
    void (*last_on_interrupt)() = nullptr;
};

Window& win() {
    static Window w;
    return w;
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - win().start).count();
}

// One line on standard error in the program's name.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fprintf(stderr, "%s: ", win().settings.program.c_str());
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
}

// SDL could not do what the window needs: the program ends.
[[noreturn]] void end_for_sdl(const char* what) {
    say("%s: %s", what, SDL_GetError());
    std::exit(1);
}

// SIGINT asks the program to end at its next wait, where exit may run; a second one, when the
// program does not wait, ends it at once.
volatile std::sig_atomic_t interrupted = 0;
constexpr int interrupt_check_ms = 100; // how long a key wait may take to see it

extern "C" void on_sigint(int) {
    if (interrupted) {
        if (win().last_on_interrupt)
            win().last_on_interrupt();
        _exit(130);
    }
    interrupted = 1;
}

// SDL shut down, the window closed with it, however the program ends.
void shut_down() {
    x11::ending_now();
    SDL_Quit();
    win().window = nullptr;
}

void end_requested(EndRequest request) {
    if (win().settings.on_end_request)
        win().settings.on_end_request(request);
    else
        end(request == EndRequest::window_closed ? 0 : 130);
}

// SDL falls back on drivers that show nothing (offscreen, dummy): with them the intro would
// wait for keys that cannot come. They are used only when named.
void choose_video_drivers() {
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (named && *named)
        return;
    // Wayland is tried only where WAYLAND_DISPLAY or XDG_RUNTIME_DIR is set, as a compositor's
    // session sets them; elsewhere it finds none and only adds its own complaint.
    bool wayland = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        std::string name = SDL_GetVideoDriver(i);
        if (name != "offscreen" && name != "dummy" && name != "evdev" &&
            (wayland || name != "wayland"))
            drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

[[noreturn]] void no_display() {
    const char* named = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if (named && *named)
        end_for_sdl("cannot open the window");
    if (!display || !*display)
        say("no display to open the window on: DISPLAY is not set");
    else
        say("cannot open the window on the display %s%s%s", display, *SDL_GetError() ? ": " : "",
            SDL_GetError());
    std::exit(1);
}

// Whether the renderer's GL is Mesa's rasterizer on the CPU, which costs a core or more where
// the scaler's own drawing costs a few percent of one.
bool gl_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = get_string ? get_string(0x1F01) : nullptr; // GL_RENDERER
    if (!name)
        return false;
    std::string renderer_name(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer_name.find(software) != std::string::npos)
            return true;
    return false;
}

// Without a GPU's render node, SDL's GL would be Mesa's on the CPU: loading it only to find
// that out would delay the first frame by a tenth of a second or more.
bool gpu_present() {
    std::error_code error;
    for (const auto& node : std::filesystem::directory_iterator("/dev/dri", error))
        if (node.path().filename().string().starts_with("renderD"))
            return true;
    return false;
}

// SDL's choice of accelerated renderer when it runs on a GPU, or the one SDL_RENDER_DRIVER
// names; "software" there means the scaler's own drawing.
void open_renderer() {
    Window& w = win();
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    if (named && std::strcmp(named, "software") == 0)
        return;
    if (!(named && *named) && !gpu_present())
        return;
    w.renderer =
        SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!w.renderer && named && *named)
        end_for_sdl("cannot open the renderer named by SDL_RENDER_DRIVER");
    if (w.renderer && !(named && *named) && gl_in_software(w.renderer)) {
        SDL_DestroyRenderer(w.renderer);
        w.renderer = nullptr;
    }
    if (!w.renderer)
        return;
    w.frame = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                screen_width, screen_height);
    if (!w.frame)
        end_for_sdl("cannot draw in the window");
    SDL_SetTextureScaleMode(w.frame, SDL_ScaleModeNearest);
}

void set_fullscreen(bool full);

bool is_fullscreen();

// The settings as the window now is, to whoever keeps them.
void settings_changed() {
    Window& w = win();
    w.settings.fullscreen = is_fullscreen();
    if (!w.settings.fullscreen)
        SDL_GetWindowSize(w.window, &w.settings.width, &w.settings.height);
    if (w.settings_observer)
        w.settings_observer(w.settings);
}

// A window larger than the screen's usable area would be cropped or placed off the screen; it
// is made as large as fits in the aspect it was asked in.
void fit_to_screen() {
    Window& w = win();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return;
    std::int64_t asked_w = w.settings.width, asked_h = w.settings.height;
    if (asked_w <= usable.w && asked_h <= usable.h)
        return;
    // The side that passes the screen by more is cut to it, the other in the same proportion.
    bool by_width = asked_w * usable.h > asked_h * usable.w;
    int width = by_width ? usable.w : static_cast<int>(asked_w * usable.h / asked_h);
    int height = by_width ? static_cast<int>(asked_h * usable.w / asked_w) : usable.h;
    width = std::max(width, min_width);
    height = std::max(height, min_height);
    say("the window of %dx%d is reduced to %dx%d to fit the screen's usable area of %dx%d",
        w.settings.width, w.settings.height, width, height, usable.w, usable.h);
    w.settings.width = width;
    w.settings.height = height;
}

// The minimum size is a hint that a window manager may pass over.
void hold_minimum_size() {
    Window& w = win();
    if (is_fullscreen())
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(w.window, &width, &height);
    if (width < min_width || height < min_height)
        SDL_SetWindowSize(w.window, std::max(width, min_width), std::max(height, min_height));
}

void open_window() {
    Window& w = win();
    if (w.window)
        return;
    // Who the window speaks for, where the program left it to the window.
    for (std::string* name : {&w.settings.program, &w.settings.title, &w.settings.window_class,
                              &w.settings.screenshot_prefix})
        if (name->empty())
            *name = pc::program_name();
    // SDL takes the window's class from the environment; one set there is the user's choice.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", w.settings.window_class.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", w.settings.window_class.c_str(), 0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a renderer the window's pixels are drawn here and handed to the display as they
    // are; a GPU emulated in software behind the window surface would only cost more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    catch_interrupts(on_sigint);
    choose_video_drivers();
    // Before SDL starts as well: SDL's own X error handler hands on to the one it found, and
    // puts it back for its shutdown.
    x11::end_when_display_lost(w.settings.program.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        no_display();
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        x11::end_when_display_lost(w.settings.program.c_str());
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    std::atexit(shut_down);
    fit_to_screen();
    w.window = SDL_CreateWindow(w.settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w.settings.width, w.settings.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window)
        end_for_sdl("cannot open the window");
    SDL_SetWindowMinimumSize(w.window, min_width, min_height);
    if (w.settings.icon) {
        int size = w.settings.icon_size;
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(w.settings.icon), size,
                                               size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon)
            SDL_SetWindowIcon(w.window, icon);
        SDL_FreeSurface(icon);
    }
    open_renderer();
    if (w.settings.fullscreen)
        set_fullscreen(true);
    settings_changed();
}

bool is_fullscreen() {
    Window& w = win();
    return w.own_fullscreen || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// With a window manager, full screen is asked of it; without one, the window itself is made
// borderless and as large as its display, and put back afterwards.
void set_fullscreen(bool full) {
    Window& w = win();
    if (full == is_fullscreen())
        return;
    if (x11::window_manager_runs(w.window)) {
        SDL_SetWindowFullscreen(w.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (full) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w.window), &bounds) != 0)
            return;
        SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
        SDL_GetWindowSize(w.window, &w.windowed.w, &w.windowed.h);
        SDL_SetWindowBordered(w.window, SDL_FALSE);
        SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
        SDL_SetWindowSize(w.window, bounds.w, bounds.h);
        w.own_fullscreen = true;
    } else {
        SDL_SetWindowBordered(w.window, SDL_TRUE);
        SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
        SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
        w.own_fullscreen = false;
    }
    SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
    settings_changed();
}

void render_accelerated() {
    Window& w = win();
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h) != 0)
        return;
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.frame, nullptr, &texels, &pitch) != 0)
        end_for_sdl("cannot draw in the window");
    for (int y = 0; y < screen_height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(texels) + y * pitch);
        const BYTE* source = w.shown.pixels.data() + y * screen_width;
        for (int x = 0; x < screen_width; ++x)
            row[x] = w.shown.colours[source[x]];
    }
    SDL_UnlockTexture(w.frame);

    Area a = picture_area(out_w, out_h, w.settings.look);
    SDL_Texture* shown = w.frame;
    if (w.settings.look == Look::sharp) {
        int width = (a.w + screen_width - 1) / screen_width * screen_width;
        int height = (a.h + screen_height - 1) / screen_height * screen_height;
        if (width != w.enlarged_w || height != w.enlarged_h) {
            SDL_DestroyTexture(w.enlarged);
            w.enlarged = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_XRGB8888,
                                           SDL_TEXTUREACCESS_TARGET, width, height);
            if (!w.enlarged)
                end_for_sdl("cannot draw in the window");
            SDL_SetTextureScaleMode(w.enlarged, SDL_ScaleModeLinear);
            w.enlarged_w = width;
            w.enlarged_h = height;
        }
        SDL_SetRenderTarget(w.renderer, w.enlarged);
        SDL_RenderCopy(w.renderer, w.frame, nullptr, nullptr);
        SDL_SetRenderTarget(w.renderer, nullptr);
        shown = w.enlarged;
    }
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_Rect area{a.x, a.y, a.w, a.h};
    SDL_RenderCopy(w.renderer, shown, nullptr, &area);
    SDL_RenderPresent(w.renderer);
}

// Draws straight into the window's own pixels when they are 32-bit, through a copy otherwise,
// with black around the screen.
void render_software() {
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
            end_for_sdl("cannot draw in the window");
        w.target = nullptr;
    }
    SDL_Surface* target = direct ? surface : w.picture;
    if (target != w.target || target->w != w.target_w || target->h != w.target_h) {
        SDL_FillRect(target, nullptr, 0);
        w.target = target;
        w.target_w = target->w;
        w.target_h = target->h;
        w.area = picture_area(target->w, target->h, w.settings.look);
        w.scaler = Scaler(w.area.w, w.area.h, w.settings.look);
    }
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    int pitch = target->pitch / 4;
    w.scaler.draw(w.shown.pixels.data(), w.shown.colours.data(),
                  pixels + w.area.y * pitch + w.area.x, pitch);
    if (!direct)
        SDL_BlitSurface(w.picture, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(w.window);
}

// Draws the screen at the window's present size.
void render() {
    if (win().renderer)
        render_accelerated();
    else
        render_software();
}

// Shows video memory through the DAC, when either changed since the last frame shown.
void show_frame() {
    Window& w = win();
    if (!w.window)
        return;
    if (w.shown.update())
        render();
}

// The screen as shown, into the next free PREFIX-NNNN.png of the screenshot folder, made when
// needed. The picture is written whole under a name of its own and then linked to the number,
// which fails rather than replace a file or follow a link: two programs never take the same
// number, and a number taken is never overwritten.
void save_screenshot() {
    Window& w = win();
    const std::filesystem::path& folder = w.settings.screenshots;
    const std::string& prefix = w.settings.screenshot_prefix;
    // A folder that cannot be made is the reason, not what opening a file in it then says.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    WholeFile file;
    int fd = made ? -1 : file.open_in(pc::utf8_of(folder));
    std::string reason, saved;
    if (made) {
        reason = made.message();
    } else if (fd < 0) {
        reason = std::strerror(errno);
    } else if (write_screen_png(fd, w.shown, &reason) &&
               !file.publish_numbered(prefix, ".png", saved)) {
        if (errno == EEXIST) {
            say("no screenshot saved: %s-0001.png to %s-9999.png are all taken in %s",
                prefix.c_str(), prefix.c_str(), pc::utf8_of(folder).c_str());
            return;
        }
        reason = std::strerror(errno);
    }
    if (saved.empty())
        say("cannot save a screenshot in %s: %s", pc::utf8_of(folder).c_str(), reason.c_str());
    else
        say("saved %s", saved.c_str());
}

// As the desktop closes the window.
// The window's own keys; every other key goes to the keyboard buffer.
void key_down(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    bool ctrl = key.keysym.mod & KMOD_CTRL;
    if (ctrl && (sym == SDLK_c || sym == SDLK_PAUSE || key.keysym.scancode == SDL_SCANCODE_PAUSE)) {
        if (!key.repeat)
            end_requested(EndRequest::interrupt); // as Ctrl+C in the terminal
        return;
    }
    if (ctrl && sym == SDLK_q) {
        if (!key.repeat)
            end_requested(EndRequest::window_closed); // the desktop's key to quit
        return;
    }
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        if (!key.repeat)
            set_fullscreen(!is_fullscreen());
        return;
    }
    if (ctrl && sym == SDLK_F5) {
        if (!key.repeat)
            save_screenshot();
        return;
    }
    for (int code : sdl_key_codes(sym, key.keysym.mod))
        key_push(code);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: // the window closed
        end_requested(EndRequest::window_closed);
        break;
    case SDL_KEYDOWN:
        key_down(e.key);
        break;
    case SDL_MOUSEBUTTONDOWN: // a click ends a wait, as on the page
        for (int code : named_key_codes("Enter", false))
            key_push(code);
        break;
    case SDL_TEXTINPUT:
        for (int code : text_key_codes(e.text.text))
            key_push(code);
        break;
    case SDL_SYSWMEVENT:
        if (x11::window_destroyed(e.syswm.msg, win().window)) {
            say("the window was destroyed by another program");
            _exit(1);
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            hold_minimum_size();
            settings_changed();
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            render();
        break;
    default:
        break;
    }
}

void handle_pending() {
    if (interrupted) {
        interrupted = 0;
        end_requested(EndRequest::interrupt);
    }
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
        // SIGINT may reach another of SDL's threads, or come just before the wait: a wait on
        // input alone would not see it until the next event.
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, interrupt_check_ms))
            handle(e);
    }
}

void mode_changed(int mode) {
    if (mode == 0x13)
        open_window();
}

} // namespace

void configure(const Settings& settings) {
    win().settings = settings;
}

void on_frame_shown(std::function<void(std::int64_t, std::int64_t)> observer) {
    win().observer = std::move(observer);
}

void on_settings_changed(std::function<void(const Settings&)> observer) {
    win().settings_observer = std::move(observer);
}

void on_interrupt(void (*last)()) {
    win().last_on_interrupt = last;
}

void end(int status) {
    shut_down();
    std::exit(status);
}

} // namespace displays::window

// What the PC asks of its display.
namespace pc::display {

std::int64_t now() {
    return displays::window::now();
}
void sleep_until(std::int64_t t) {
    displays::window::sleep_until(t);
}
void wait_for_key() {
    displays::window::wait_for_key();
}
void mode_changed(int mode) {
    displays::window::mode_changed(mode);
}
void file_wanted(const char*) {}

} // namespace pc::display
