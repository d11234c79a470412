/*
 * Turns the player's arguments into an Options: the window settings given, the set of keys they
 * were given for, and whether to save them. parse_options hands the table of entries to
 * read_command_line, which calls each entry's function on the same object as its option turns up.
 * An entry marks its key in chosen only once its value is accepted, so that a caller can tell a
 * setting that was given from one left at its default. What depends on several options together is
 * checked after the reading.
 */
#include "options.h"

#include "settings.h"
#include "translation.h"
#include "utf8_path.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace taviro {
namespace {

bool parse_size(std::string_view text, int& width, int& height) {
    // Split at the first x: "960x720" gives 960 and 720, while in "960x720x2" the height would be
    // "720x2", which digits_number refuses.
    auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    auto number = [](std::string_view digits, int& value) {
        // The bound of 16384 also keeps the cast to int from losing anything.
        std::optional<long> number = digits_number(digits, 16384);
        value = static_cast<int>(number.value_or(0));
        return number.has_value();
    };
    // The smallest size is tested last, once both numbers are known to be read. On a refusal width
    // and height may already be overwritten, so the caller must give up the reading.
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height) &&
           width >= displays::window::min_width && height >= displays::window::min_height;
}

// Every reading of the player's table is into its Options.
Options& options(Reading& read) {
    // Unchecked, so it holds only while parse_options, which passes an Options, is the one to read
    // with this table.
    return static_cast<Options&>(read);
}

std::string take_fullscreen(Reading& read, bool fullscreen) {
    options(read).window.fullscreen = fullscreen;
    // --fullscreen and --windowed share one key, so the later of the two wins, and --windowed
    // counts as a choice even where it equals the default.
    options(read).chosen |= keys_of({Key::fullscreen});
    return {};
}

const OptionEntry entries[] = {
    {"fullscreen", 0, nullptr, N_("start in full screen"),
     [](Reading& read, std::string_view) { return take_fullscreen(read, true); }},
    {"windowed", 0, nullptr, N_("start in a window, though full screen was kept"),
     [](Reading& read, std::string_view) { return take_fullscreen(read, false); }},
    {"window", 0, "WxH",
     N_("the window's size (default 960x720, at least 320x240); one larger than the screen's "
        "usable area is reduced to fit it, keeping its aspect"),
     [](Reading& read, std::string_view value) -> std::string {
         Options& o = options(read);
         if (!parse_size(value, o.window.width, o.window.height))
             return formatted(_("%s is not a size WxH from 320x240 to 16384x16384"),
                              std::string(value).c_str());
         o.chosen |= keys_of({Key::window});
         return {};
     }},
    {"scaling", 0, "LOOK",
     N_("sharp: every pixel the same size, blended where window pixels straddle two (default); "
        "nearest: plain nearest neighbour; integer: a whole multiple of the height, black around"),
     [](Reading& read, std::string_view value) -> std::string {
         Options& o = options(read);
         if (!look_from_name(value, o.window.look))
             return formatted(_("%s is not a look: sharp, nearest or integer"),
                              std::string(value).c_str());
         o.chosen |= keys_of({Key::scaling});
         return {};
     }},
    {"screenshots", 0, "DIR", N_("the folder Ctrl+F5 saves into (default: Pictures/TAVIRO)"),
     [](Reading& read, std::string_view value) -> std::string {
         if (value.empty())
             return _("the folder name is empty");
         options(read).window.screenshots = pc::path_of(value);
         options(read).chosen |= keys_of({Key::screenshots});
         return {};
     }},
    {"save", 0, nullptr,
     N_("keep in the settings file the values of --fullscreen, --windowed, --window, --scaling "
        "and --screenshots given with it, which are otherwise for this run alone (alone, --save "
        "is a usage error)"),
     [](Reading& read, std::string_view) {
         options(read).save = true;
         return std::string();
     }},
};

} // namespace

// The %s in the closing and closing_place go together: usage fills the text only when a place is
// set, and would otherwise print the %s as it stands.
const CommandLine player_command_line = {
    .program = "taviro",
    .options = entries,
    .summary = N_("Plays the intro of TAVIRO in a window."),
    .closing = N_("Keys: any key that gives a character, or a mouse click, ends a wait; Alt+Enter "
                  "switches full screen; Ctrl+F5 saves the screen as taviro-0001.png, ... in the "
                  "screenshot folder; Ctrl+Q, Ctrl+C or closing the window ends. The settings are "
                  "read from %s, which keeps full screen and the window's size as they were left."),
    .closing_place = settings_place,
};

Options parse_options(int argc, const char* const* argv) {
    Options o;
    read_command_line(player_command_line, argc, argv, o);
    // A fault, --help or --version has already settled the answer, so --save is not looked at
    // then.
    if (o.action != Options::play || !o.save)
        return o;
    // Checked here and not in the entry of --save, since the options it keeps may come after it:
    // "--save --windowed" is as good as "--windowed --save".
    if (o.chosen.none()) {
        o.action = Options::bad;
        o.error = _("--save: nothing to keep: give it with --fullscreen, --windowed, --window, "
                    "--scaling or --screenshots");
    } else if (o.chosen[static_cast<std::size_t>(Key::screenshots)] &&
               !storable(pc::utf8_of(o.window.screenshots))) {
        // Only a folder named in this run comes here, and only with --save; without it the same
        // name is accepted, as nothing has to be written.
        o.action = Options::bad;
        o.error = _("--save: the settings file cannot keep a --screenshots folder whose name "
                    "has a line break or blanks at either end");
    }
    return o;
}

} // namespace taviro
