// The window program's command line, read before the intro starts (the intro itself reads
// none of it), through one table of options that the usage and the manual page follow.
#pragma once

#include "window.h"

#include <span>
#include <string>

namespace taviro {

struct OptionEntry {
    const char* name;  // the long name, without its dashes
    char letter;       // the short name, or 0
    const char* value; // what the value stands for, or nullptr for an option without one
    const char* help;  // the usage's text
};

extern const std::span<const OptionEntry> option_table;

// The usage, from the table, with the keys.
std::string usage();

struct Options {
    enum { play, help, version, bad } action = play;
    pc::window::Settings window;
    // Which of the window's settings the command line chose, so that they win over the
    // settings file.
    bool chose_fullscreen = false, chose_size = false, chose_look = false,
         chose_screenshots = false;
    std::string data;  // the folder of the data files, when one is named
    std::string error; // for bad: what is wrong, naming the argument
};

Options parse_options(int argc, const char* const* argv);

} // namespace taviro
