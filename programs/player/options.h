// The window program's command line, read before the intro starts (the intro itself reads
// none of it).
#pragma once

#include "command_line.h"
#include "settings.h"

#include <string>

namespace taviro {

// The player's options, its usage and its messages.
extern const CommandLine player_command_line;

struct Options : Reading {
    displays::window::Settings window;
    // Which of the window's settings the command line chose, so that they win over the
    // settings file for the run, and whether --save keeps them there.
    Keys chosen;
    bool save = false;
};

Options parse_options(int argc, const char* const* argv);

} // namespace taviro
