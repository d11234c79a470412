// The window program's command line, read before the intro starts (the intro itself reads
// none of it).
#pragma once

#include "window.h"

#include <string>

namespace taviro {

extern const char* const usage;

struct Options {
    enum { play, help, version, bad } action = play;
    pc::window::Settings window;
    std::string data;  // the folder of the data files, when one is named
    std::string error; // for bad: what is wrong, naming the argument
};

Options parse_options(int argc, const char* const* argv);

} // namespace taviro
