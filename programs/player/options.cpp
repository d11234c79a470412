#include "options.h"

#include "settings.h"

#include <getopt.h>

#include <cstdlib>
#include <string_view>
#include <vector>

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
           width >= pc::window::min_width && height >= pc::window::min_height && width <= 16384 &&
           height <= 16384;
}

Options bad(std::string error) {
    Options o;
    o.action = Options::bad;
    o.error = std::move(error);
    return o;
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

const std::span<const OptionEntry> option_table = entries;

std::string usage() {
    std::string text = "usage: taviro", line = text;
    for (const OptionEntry& e : entries) {
        if (e.letter)
            continue;
        std::string word =
            std::string(" [--") + e.name + (e.value ? std::string(" ") + e.value : "") + "]";
        if (line.size() + word.size() > 79) {
            text += "\n" + std::string(12, ' ');
            line.assign(12, ' ');
        }
        text += word;
        line += word;
    }
    text += "\n       taviro --help | --version\nPlays the intro of TAVIRO in a window.\n";
    for (const OptionEntry& e : entries) {
        std::string left = std::string("  ") +
                           (e.letter ? std::string("-") + e.letter + ", " : "") + "--" + e.name +
                           (e.value ? std::string(" ") + e.value : "");
        left.resize(std::max<std::size_t>(left.size() + 1, 22), ' ');
        for (std::string_view help = e.help;;) {
            auto end = help.find('\n');
            text += left + std::string(help.substr(0, end)) + "\n";
            if (end == std::string_view::npos)
                break;
            help.remove_prefix(end + 1);
            left.assign(22, ' ');
        }
    }
    text += "Keys: any key that gives a character, or a mouse click, ends a wait; Alt+Enter\n"
            "switches full screen; Ctrl+F5 saves the screen as taviro-0001.png, ... in the\n"
            "screenshot folder; Ctrl+C ends. The settings are kept in\n"
            "$XDG_CONFIG_HOME/taviro/taviro.conf (~/.config/taviro/taviro.conf).\n";
    return text;
}

Options parse_options(int argc, const char* const* argv) {
    std::vector<option> longs;
    std::string letters = ":"; // a missing value reported apart from an unknown option
    // An option without a letter is told by its place in the table.
    for (const OptionEntry& e : entries) {
        int code = e.letter ? e.letter : 256 + static_cast<int>(longs.size());
        longs.push_back({e.name, e.value ? required_argument : no_argument, nullptr, code});
        if (e.letter)
            letters += e.letter;
    }
    longs.push_back({});
    // getopt_long moves the arguments it passes over, so it is given a copy.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char*>(argv[i]));
    std::vector<std::string> copies(args.begin(), args.end());
    for (int i = 0; i < argc; ++i)
        args[i] = copies[i].data();
    args.push_back(nullptr);

    Options o;
    optind = 0; // starts over, as for a new program
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, args.data(), letters.c_str(), longs.data(), nullptr);
        if (c == -1)
            break;
        std::string offending = args[optind - 1];
        if (c == ':')
            return bad("option '" + offending + "' needs a value");
        if (c == '?') {
            if (optopt && !offending.starts_with("--"))
                return bad(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
            auto eq = offending.find('=');
            if (eq != std::string::npos && optopt) // a long option given a value it takes not
                return bad("option '" + offending.substr(0, eq) + "' takes no value: '" +
                           offending + "'");
            return bad("unknown option '" + offending + "'");
        }
        if (c == 'h' || c == 'V') {
            o.action = c == 'h' ? Options::help : Options::version;
            return o;
        }
        if (std::string error = take(o, longs[c - 256].name, optarg); !error.empty())
            return bad(error);
    }
    if (optind < argc)
        return bad("unexpected argument '" + std::string(args[optind]) + "'");
    return o;
}

} // namespace taviro
