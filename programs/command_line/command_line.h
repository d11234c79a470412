// A program's command line as one table of options: getopt_long's tables, the usage and the
// answers to --help, --version and a bad argument all come from it, so that what the program
// takes, what its usage shows and what its manual page is checked against are one list.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace taviro {

struct OptionEntry {
    const char* name;  // the long name, without its dashes
    char letter;       // the short name, or 0
    const char* value; // what the value stands for, or nullptr for an option without one
    const char* help;  // the usage's text; lines after the first are indented under it
};

// A program's options and how its usage and messages show them.
struct CommandLine {
    const char* program;                  // as the usage and the messages name it
    std::span<const OptionEntry> options; // among them "help" with 'h' and "version" with 'V'
    const char* summary;                  // the usage's lines between the synopsis and the options
    const char* closing;                  // its lines after the options
    // The synopsis goes on at a line indented this far where it would pass 79 columns; with 0
    // it stays on one line.
    int synopsis_indent;
    // Where "--" stands for an option without a short name: 2, or 6 under those with one.
    int long_column;
    // A long option given a value it takes not is named apart from the argument ("option
    // '--help' takes no value: '--help=1'"), else as given ("option '--help=1' takes no value").
    bool option_apart_from_argument;
};

// What the command line asks for.
struct Reading {
    enum Action { play, help, version, bad } action = play;
    std::string error; // for bad: what is wrong, naming the argument
};

// Takes an option other than --help and --version by its long name, with its value (nullptr
// for an option without one); answers what is wrong with it, or nothing.
using TakeOption = std::function<std::string(std::string_view name, const char* value)>;

// Reads the arguments after argv[0] from the start, whatever was read before, leaving argv as
// it is. Each option goes to take in turn; the first --help, --version or fault ends the
// reading, so that what follows it is not looked at.
Reading read_command_line(const CommandLine& line, int argc, const char* const* argv,
                          const TakeOption& take);

// The usage, as --help prints it: the synopsis from the options without a short name, the
// summary, each option with its help, the closing lines.
std::string usage(const CommandLine& line);

// Prints what reading asked for other than play: the usage or the version on standard output,
// or the fault and "Try 'PROGRAM --help'." on standard error. Returns the exit status: 0, or 2
// for a fault.
int answer(const CommandLine& line, const Reading& reading);

} // namespace taviro
