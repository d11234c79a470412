#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace taviro {

const char* const usage =
    "usage: taviro [--fullscreen] [--window WxH] [--scaling sharp|nearest|integer] [--data DIR]\n"
    "              [--help] [--version]\n"
    "Plays the intro of TAVIRO in a window.\n"
    "  --fullscreen      start in full screen\n"
    "  --window WxH      the window's size at the start (default 960x720, at least 320x240)\n"
    "  --scaling LOOK    sharp: every pixel the same size, blended where window pixels\n"
    "                    straddle two (default); nearest: plain nearest neighbour; integer:\n"
    "                    a whole multiple of the height, black around\n"
    "  --data DIR        the folder of the data files (default: the current directory when\n"
    "                    it holds them, else the one the program was built or installed with)\n"
    "Keys: any key that gives a character ends a wait; Alt+Enter switches full screen;\n"
    "Ctrl+F5 saves the screen as taviro-0001.png, ... in the folder taviro was started in;\n"
    "Ctrl+C ends.\n";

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
           width >= pc::window::min_width && height >= pc::window::min_height && width <= 16384 &&
           height <= 16384;
}

Options bad(std::string error) {
    Options o;
    o.action = Options::bad;
    o.error = std::move(error);
    return o;
}

} // namespace

Options parse_options(int argc, const char* const* argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg, value;
        bool has_value = false;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        bool takes_value = name == "--window" || name == "--scaling" || name == "--data";
        if (!takes_value && has_value)
            return bad(std::string(name) + " takes no value: " + std::string(arg));
        if (takes_value && !has_value) {
            if (i + 1 == argc)
                return bad(std::string(name) + " needs a value");
            value = argv[++i];
        }
        if (name == "--help") {
            o.action = Options::help;
            return o;
        } else if (name == "--version") {
            o.action = Options::version;
            return o;
        } else if (name == "--fullscreen") {
            o.window.fullscreen = true;
        } else if (name == "--window") {
            if (!parse_size(value, o.window.width, o.window.height))
                return bad("bad window size for --window: " + std::string(value) +
                           " (WxH, at least 320x240)");
        } else if (name == "--scaling") {
            if (value == "sharp")
                o.window.look = pc::Look::sharp;
            else if (value == "nearest")
                o.window.look = pc::Look::nearest;
            else if (value == "integer")
                o.window.look = pc::Look::integer;
            else
                return bad("unknown look for --scaling: " + std::string(value));
        } else if (name == "--data") {
            if (value.empty())
                return bad("--data needs a folder");
            o.data = value;
        } else if (arg.starts_with("-")) {
            return bad("unknown option " + std::string(arg));
        } else {
            return bad("unexpected argument " + std::string(arg));
        }
    }
    return o;
}

} // namespace taviro
