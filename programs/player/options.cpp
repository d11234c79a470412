#include "options.h"

#include "settings.h"

#include <cstdlib>
#include <string_view>

namespace taviro {
namespace {

constexpr OptionEntry entries[] = {
    {"fullscreen", 0, nullptr, "start in full screen"},
    {"windowed", 0, nullptr, "start in a window, though full screen was kept"},
    {"window", 0, "WxH",
     "the window's size (default 960x720, at least 320x240, at most\nthe screen's usable area)"},
    {"scaling", 0, "LOOK",
     "sharp: every pixel the same size, blended where window pixels\n"
     "straddle two (default); nearest: plain nearest neighbour;\n"
     "integer: a whole multiple of the height, black around"},
    {"screenshots", 0, "DIR", "the folder Ctrl+F5 saves into (default: Pictures/TAVIRO)"},
    {"data", 0, "DIR",
     "the folder of the data files (default: the current directory\n"
     "when it holds any of them, else the one the program was built\n"
     "or installed with)"},
    {"help", 'h', nullptr, "print this and exit"},
    {"version", 'V', nullptr, "print the version and exit"},
};

bool parse_size(std::string_view text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    auto number = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        value = std::atoi(std::string(digits).c_str());
        return true;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height) &&
           width >= displays::window::min_width && height >= displays::window::min_height &&
           width <= 16384 && height <= 16384;
}

// What a value names, for the option of that long name; an empty answer when it is good.
std::string take(Options& o, std::string_view name, const char* value) {
    std::string_view v = value ? value : "";
    if (name == "fullscreen" || name == "windowed") {
        o.window.fullscreen = name == "fullscreen";
        o.chose_fullscreen = true;
    } else if (name == "window") {
        if (!parse_size(v, o.window.width, o.window.height))
            return "bad window size '" + std::string(v) + "' for --window (WxH, at least 320x240)";
        o.chose_size = true;
    } else if (name == "scaling") {
        if (!look_from_name(v, o.window.look))
            return "unknown look '" + std::string(v) + "' for --scaling (sharp, nearest, integer)";
        o.chose_look = true;
    } else if (name == "screenshots" || name == "data") {
        if (v.empty())
            return "--" + std::string(name) + " needs a folder";
        if (name == "data") {
            o.data = v;
        } else {
            o.window.screenshots = v;
            o.chose_screenshots = true;
        }
    }
    return {};
}

} // namespace

const CommandLine player_command_line = {
    .program = "taviro",
    .options = entries,
    .summary = "       taviro --help | --version\nPlays the intro of TAVIRO in a window.\n",
    .closing = "Keys: any key that gives a character, or a mouse click, ends a wait; Alt+Enter\n"
               "switches full screen; Ctrl+F5 saves the screen as taviro-0001.png, ... in the\n"
               "screenshot folder; Ctrl+C ends. The settings are kept in\n"
               "$XDG_CONFIG_HOME/taviro/taviro.conf (~/.config/taviro/taviro.conf).\n",
    .synopsis_indent = 12,
    .long_column = 2,
    .option_apart_from_argument = true,
};

Options parse_options(int argc, const char* const* argv) {
    Options o;
    static_cast<Reading&>(o) = read_command_line(
        player_command_line, argc, argv,
        [&o](std::string_view name, const char* value) { return take(o, name, value); });
    return o;
}

} // namespace taviro
