// A program's command line as one table of options, each entry with what takes its value:
// getopt_long's tables, the usage and the answers to --help, --version and a bad argument all
// come from it, so that what the program takes, what its usage shows and what its manual page
// is checked against are one list. --data, --help and --version are the module's, the same in
// every program. The texts of a table are marked N_("...") and shown in the user's language.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace taviro {

// What the command line asks for. A program's own options derive from it.
struct Reading {
    enum Action { play, help, version, bad } action = play;
    std::string error; // for bad: what is wrong, naming the argument
    std::string data;  // the folder of the data files, when one is named
};

struct OptionEntry {
    const char* name;        // the long name, without its dashes
    char letter;             // the short name, or 0
    const char* placeholder; // what the value stands for ("DIR"), or nullptr for no value
    const char* help;        // the usage's text, wrapped to the usage's width
    // Takes the value ("" for an option without one) into what is being read, which is the
    // program's own options; answers what is wrong with the value, which the message puts
    // after "--NAME: ", or nothing.
    std::string (*take)(Reading& read, std::string_view value);
};

// A program's options and the usage's words about it.
struct CommandLine {
    const char* program;                  // as the usage and the messages name it
    std::span<const OptionEntry> options; // the program's own; --data, --help, --version follow
    const char* summary;                  // what the program does, after the synopses
    const char* closing;                  // after the options; may be empty
    const char* closing_place = nullptr;  // what fills the closing's %s: a path each system has
};

// The program's own options, then --data, --help and --version.
std::vector<OptionEntry> every_option(const CommandLine& line);

// Reads the arguments after argv[0] into `into` from the start, whatever was read before,
// leaving argv as it is. Each option's entry takes its value in turn; the first --help,
// --version or fault ends the reading, so that what follows it is not looked at. Nothing is
// loaded, checked on disk beyond what an entry looks at, or ended.
void read_command_line(const CommandLine& line, int argc, const char* const* argv, Reading& into);

// The usage, as --help prints it in the user's language, no line past 79 terminal columns (a
// Hangul letter taking two): the synopses, the summary, each
// option with its help, the closing.
std::string usage(const CommandLine& line);

// A number option's value: decimal digits alone, no sign, space or other base, at most most.
std::optional<long> digits_number(std::string_view text, long most);

// The exit status of a usage error: a bad option or value.
constexpr int usage_error = 2;

// Prints what reading asked for other than play: the usage or "PROGRAM VERSION" on standard
// output, or the fault and "Try 'PROGRAM --help'." on standard error. Returns the exit status:
// 0, or usage_error.
int answer(const CommandLine& line, const Reading& reading);

} // namespace taviro
