#include "options.h"

#include "settings.h"
#include "utf8_path.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace taviro {
namespace {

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

// Every reading of the player's table is into its Options.
Options& options(Reading& read) {
    return static_cast<Options&>(read);
}

std::string take_fullscreen(Reading& read, bool fullscreen) {
    options(read).window.fullscreen = fullscreen;
    options(read).chose_fullscreen = true;
    return {};
}

const OptionEntry entries[] = {
    {"fullscreen", 0, nullptr, "start in full screen",
     [](Reading& read, std::string_view) { return take_fullscreen(read, true); }},
    {"windowed", 0, nullptr, "start in a window, though full screen was kept",
     [](Reading& read, std::string_view) { return take_fullscreen(read, false); }},
    {"window", 0, "WxH",
     "the window's size (default 960x720, at least 320x240, at most the screen's usable area)",
     [](Reading& read, std::string_view value) -> std::string {
         Options& o = options(read);
         if (!parse_size(value, o.window.width, o.window.height))
             return std::string(value) + " is not a size WxH from 320x240 to 16384x16384";
         o.chose_size = true;
         return {};
     }},
    {"scaling", 0, "LOOK",
     "sharp: every pixel the same size, blended where window pixels straddle two (default); "
     "nearest: plain nearest neighbour; integer: a whole multiple of the height, black around",
     [](Reading& read, std::string_view value) -> std::string {
         Options& o = options(read);
         if (!look_from_name(value, o.window.look))
             return std::string(value) + " is not a look: sharp, nearest or integer";
         o.chose_look = true;
         return {};
     }},
    {"screenshots", 0, "DIR", "the folder Ctrl+F5 saves into (default: Pictures/TAVIRO)",
     [](Reading& read, std::string_view value) -> std::string {
         if (value.empty())
             return "the folder name is empty";
         options(read).window.screenshots = pc::path_of(value);
         options(read).chose_screenshots = true;
         return {};
     }},
};

const std::string closing = std::string("Keys: any key that gives a character, or a mouse "
                                        "click, ends a wait; Alt+Enter switches full screen; "
                                        "Ctrl+F5 saves the screen as taviro-0001.png, ... in "
                                        "the screenshot folder; Ctrl+C ends. The settings are "
                                        "kept in ") +
                            settings_place + ".";

} // namespace

const CommandLine player_command_line = {
    .program = "taviro",
    .options = entries,
    .summary = "Plays the intro of TAVIRO in a window.",
    .closing = closing.c_str(),
};

Options parse_options(int argc, const char* const* argv) {
    Options o;
    read_command_line(player_command_line, argc, argv, o);
    return o;
}

} // namespace taviro
