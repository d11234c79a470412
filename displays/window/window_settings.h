// What a program chooses of its window before the window opens: who it speaks for, its size and
// look, and where its screenshots go. Kept apart from window.h so that code which only reads or
// writes these settings (a command line, a settings file) needs no window.
#pragma once

#include "scaler.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace displays::window {

constexpr int min_width = 320;
constexpr int min_height = 240;

// How the user asks the program to end from its window.
enum class EndRequest {
    window_closed, // the window's close button
    interrupt,     // Ctrl+C or Ctrl+Break in the window, or SIGINT from a terminal
};

struct Settings {
    // Who the window speaks for. Each left empty is the program's own name, as it was started:
    // the name that begins its messages on standard error, the window's title, its class
    // (WM_CLASS, by which a desktop matches the window to its menu entry and icon) and the
    // screenshots' names, NAME-0001.png, NAME-0002.png, ...
    std::string program, title, window_class, screenshot_prefix;
    bool fullscreen = false;
    int width = 960, height = 720; // the window's size at the start, out of full screen
    Look look = Look::sharp;
    std::filesystem::path screenshots = "."; // the folder Ctrl+F5 writes into
    const std::uint32_t* icon = nullptr;     // icon_size x icon_size pixels of 0xAARRGGBB
    int icon_size = 0;
    // Called at the program's next wait (on its own thread, never from a signal handler) when
    // the user asks it to end. Left empty, the window ends it: SDL shut down, then exit with
    // status 0 for a closed window and 130 for an interrupt. A function here decides instead;
    // when it returns, the program goes on.
    std::function<void(EndRequest)> on_end_request;
};

} // namespace displays::window
