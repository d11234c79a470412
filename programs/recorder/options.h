// The recorder's command line, read before the run: what it records, where, and how long each
// wait lasts. Reading it loads nothing and makes nothing.
#pragma once

#include "command_line.h"

#include <filesystem>
#include <string>

namespace record {

// The recorder's options, its usage and its messages.
extern const taviro::CommandLine recorder_command_line;

struct Options : taviro::Reading {
    std::filesystem::path out = "capture"; // the pages' folder, absolute once read
    std::string gif, video;                // absolute, or empty for none
    long hold = 105;                       // display frames before each key
};

Options parse_options(int argc, const char* const* argv);

} // namespace record
