#include "command_line.h"
#include "taviro_version.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace taviro {
namespace {

// What getopt_long returns for an option: its short name, else 256 and its place in the table.
int code(const CommandLine& line, std::size_t place) {
    char letter = line.options[place].letter;
    return letter ? letter : 256 + static_cast<int>(place);
}

// A message naming an argument: "unknown option '--bogus'".
std::string naming(std::string_view before, std::string_view argument, std::string_view after) {
    std::string text;
    text.reserve(before.size() + argument.size() + after.size() + 2);
    text.append(before).append("'").append(argument).append("'").append(after);
    return text;
}

// "--name VALUE", as the synopsis and the options show it.
std::string long_form(const OptionEntry& e) {
    std::string form = "--";
    form.append(e.name);
    if (e.value)
        form.append(" ").append(e.value);
    return form;
}

const OptionEntry* entry_of(const CommandLine& line, int c) {
    for (std::size_t place = 0; place < line.options.size(); ++place)
        if (code(line, place) == c)
            return &line.options[place];
    return nullptr;
}

} // namespace

Reading read_command_line(const CommandLine& line, int argc, const char* const* argv,
                          const TakeOption& take) {
    std::vector<option> longs;
    std::string letters = ":"; // a missing value reported apart from an unknown option
    for (std::size_t place = 0; place < line.options.size(); ++place) {
        const OptionEntry& e = line.options[place];
        longs.push_back(
            {e.name, e.value ? required_argument : no_argument, nullptr, code(line, place)});
        if (e.letter)
            letters += e.value ? std::string{e.letter, ':'} : std::string{e.letter};
    }
    longs.push_back({});
    // getopt_long moves the arguments it passes over (never their text), so it is given a
    // copy of the list.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);

    Reading reading;
    auto bad = [&reading](std::string error) {
        reading.action = Reading::bad;
        reading.error = std::move(error);
        return reading;
    };
    optind = 0; // starts over, as for a new program
    opterr = 0;
    for (int c;
         (c = getopt_long(argc, args.data(), letters.c_str(), longs.data(), nullptr)) != -1;) {
        // The argument as given: getopt_long has moved past it and its value. A short option
        // inside a group of them is not the whole argument, so it is named by its letter.
        std::string_view given = args[optind - 1];
        if (c == ':')
            return bad(naming("option ", given, " needs a value"));
        if (c == '?') {
            // optopt: the option given a value it takes not, else the unknown short option's
            // letter, else 0 for an unknown long option.
            const char letter[] = {'-', static_cast<char>(optopt), 0};
            if (!entry_of(line, optopt) && optopt)
                return bad(naming("unknown option ", letter, ""));
            if (!optopt)
                return bad(naming("unknown option ", given, ""));
            if (line.option_apart_from_argument)
                return bad(
                    naming("option ", given.substr(0, given.find('=')), " takes no value: ") +
                    naming("", given, ""));
            return bad(naming("option ", given, " takes no value"));
        }
        const OptionEntry& e = *entry_of(line, c);
        if (e.name == std::string_view("help") || e.name == std::string_view("version")) {
            reading.action = e.name == std::string_view("help") ? Reading::help : Reading::version;
            return reading;
        }
        if (std::string error = take(e.name, optarg); !error.empty())
            return bad(error);
    }
    if (optind < argc)
        return bad(naming("unexpected argument ", args[optind], ""));
    return reading;
}

std::string usage(const CommandLine& line) {
    std::string text = "usage: ";
    text.append(line.program);
    std::size_t last = text.size(); // the synopsis' last line so far
    for (const OptionEntry& e : line.options) {
        if (e.letter)
            continue;
        std::string word = " [" + long_form(e) + "]";
        if (line.synopsis_indent && last + word.size() > 79) {
            text.append("\n").append(line.synopsis_indent, ' ');
            last = line.synopsis_indent;
        }
        text.append(word);
        last += word.size();
    }
    text.append("\n").append(line.summary);
    for (const OptionEntry& e : line.options) {
        std::string left(e.letter ? 2 : line.long_column, ' ');
        if (e.letter)
            left.append("-").append(1, e.letter).append(", ");
        left.append(long_form(e));
        left.resize(std::max<std::size_t>(left.size() + 1, 22), ' ');
        for (std::string_view help = e.help;;) {
            auto end = help.find('\n');
            text.append(left).append(help.substr(0, end)).append("\n");
            if (end == std::string_view::npos)
                break;
            help.remove_prefix(end + 1);
            left.assign(22, ' ');
        }
    }
    return text.append(line.closing);
}

int answer(const CommandLine& line, const Reading& reading) {
    switch (reading.action) {
    case Reading::help:
        std::fputs(usage(line).c_str(), stdout);
        return 0;
    case Reading::version:
        std::printf("%s %s\n", line.program, TAVIRO_VERSION);
        return 0;
    case Reading::bad:
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", line.program, reading.error.c_str(),
                     line.program);
        return 2;
    case Reading::play:
        break;
    }
    return 0;
}

} // namespace taviro
