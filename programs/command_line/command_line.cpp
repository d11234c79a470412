#include "command_line.h"
#include "taviro_version.h"
#include "translation.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

namespace taviro {
namespace {

constexpr std::size_t width = 79;       // of every line of the usage
constexpr std::size_t help_column = 25; // where the options' help begins
constexpr std::size_t long_column = 6;  // of an option without a short name, under "-h, --"

const OptionEntry data_entry = {
    "data", 0, "DIR",
    N_("the folder of the data files (default: the current directory when it holds any of them, "
       "else the one the program was built or installed with)"),
    [](Reading& read, std::string_view value) -> std::string {
        if (value.empty())
            return _("the folder name is empty");
        // Whether it can be used is found where it is entered, as for a folder not named.
        read.data = value;
        return {};
    }};

// The options that end the reading with what they ask for, each a synopsis of its own.
const OptionEntry actions[] = {
    {"help", 'h', nullptr, N_("print this summary and exit"),
     [](Reading& read, std::string_view) {
         read.action = Reading::help;
         return std::string();
     }},
    {"version", 'V', nullptr, N_("print the version and exit"),
     [](Reading& read, std::string_view) {
         read.action = Reading::version;
         return std::string();
     }},
};

// What getopt_long returns for an option: its short name, else 256 and its place in the table.
int code(const std::vector<OptionEntry>& options, std::size_t place) {
    char letter = options[place].letter;
    return letter ? letter : 256 + static_cast<int>(place);
}

const OptionEntry* entry_of(const std::vector<OptionEntry>& options, int c) {
    for (std::size_t place = 0; place < options.size(); ++place)
        if (code(options, place) == c)
            return &options[place];
    return nullptr;
}

// "--name VALUE", as the synopsis and the options show it.
std::string long_form(const OptionEntry& e) {
    std::string form = "--";
    form.append(e.name);
    if (e.placeholder)
        form.append(" ").append(e.placeholder);
    return form;
}

// The terminal columns a UTF-8 text takes: two for each letter of the wide East Asian scripts
// (Hangul, the CJK ideographs and their punctuation, the full-width forms), else one a letter.
std::size_t columns(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t letter = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
            letter = letter << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        bool wide =
            (letter >= 0x1100 && letter <= 0x115F) ||
            (letter >= 0x2E80 && letter <= 0xA4CF && letter != 0x303F) ||
            (letter >= 0xAC00 && letter <= 0xD7A3) || (letter >= 0xF900 && letter <= 0xFAFF) ||
            (letter >= 0xFE30 && letter <= 0xFE4F) || (letter >= 0xFF00 && letter <= 0xFF60) ||
            (letter >= 0xFFE0 && letter <= 0xFFE6) || (letter >= 0x20000 && letter <= 0x3FFFD);
        count += wide ? 2 : 1;
        at += length;
    }
    return count;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The lead, then the words one space apart, going on at a line indented by `indent` where the
// next word would pass the width; the first word stays beside the lead, however long.
std::string wrapped(std::string lead, const std::vector<std::string_view>& words,
                    std::size_t indent) {
    std::size_t column = columns(lead);
    bool fresh = true; // no word on this line yet
    for (std::string_view word : words) {
        if (!fresh && column + 1 + columns(word) > width) {
            lead.append("\n").append(indent, ' ');
            column = indent;
            fresh = true;
        }
        if (!fresh) {
            lead.append(" ");
            ++column;
        }
        lead.append(word);
        column += columns(word);
        fresh = false;
    }
    return lead.append("\n");
}

// The options of a run, in the synopsis: the program's own and --data.
std::vector<OptionEntry> played_options(const CommandLine& line) {
    std::vector<OptionEntry> options(line.options.begin(), line.options.end());
    options.push_back(data_entry);
    return options;
}

// A text of a table in the user's language; an empty one stays empty (gettext would answer it with
// the catalogue's header).
const char* translated(const char* text) {
    return *text ? _(text) : text;
}

// Each line of text a paragraph of its own, wrapped.
std::string paragraphs(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        out += wrapped("", words_of(text.substr(at, end - at)), 0);
        at = end + 1;
    }
    return out;
}

} // namespace

std::vector<OptionEntry> every_option(const CommandLine& line) {
    std::vector<OptionEntry> options = played_options(line);
    options.insert(options.end(), std::begin(actions), std::end(actions));
    return options;
}

void read_command_line(const CommandLine& line, int argc, const char* const* argv, Reading& into) {
    const std::vector<OptionEntry> options = every_option(line);
    std::vector<option> longs;
    std::string letters = ":"; // a missing value reported apart from an unknown option
    for (std::size_t place = 0; place < options.size(); ++place) {
        const OptionEntry& e = options[place];
        longs.push_back({e.name, e.placeholder ? required_argument : no_argument, nullptr,
                         code(options, place)});
        if (e.letter)
            letters += e.placeholder ? std::string{e.letter, ':'} : std::string{e.letter};
    }
    longs.push_back({});
    // getopt_long moves the arguments it passes over (never their text), so it is given a
    // copy of the list.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);

    auto bad = [&into](std::string error) {
        into.action = Reading::bad;
        into.error = std::move(error);
    };
    optind = 0; // starts over, as for a new program
    opterr = 0;
    for (int c;
         (c = getopt_long(argc, args.data(), letters.c_str(), longs.data(), nullptr)) != -1;) {
        // The argument as given: getopt_long has moved past it and its value. A short option
        // inside a group of them is not the whole argument, so it is named by its letter.
        const char* given = args[optind - 1];
        if (c == ':')
            return bad(formatted(_("option '%s' needs a value"), given));
        if (c == '?') {
            // optopt: the option given a value it takes not, else the unknown short option's
            // letter, else 0 for an unknown long option.
            const OptionEntry* e = entry_of(options, optopt);
            const char letter[] = {'-', static_cast<char>(optopt), 0};
            if (!optopt || !e)
                return bad(formatted(_("unknown option '%s'"), optopt ? letter : given));
            return bad(formatted(_("option '--%s' takes no value: '%s'"), e->name, given));
        }
        const OptionEntry& e = *entry_of(options, c);
        if (std::string error = e.take(into, optarg ? optarg : ""); !error.empty())
            return bad(std::string("--") + e.name + ": " + error);
        if (into.action != Reading::play)
            return;
    }
    if (optind < argc)
        bad(formatted(_("unexpected argument '%s'"), args[optind]));
}

std::string usage(const CommandLine& line) {
    const std::string lead = std::string(_("usage:")) + " " + line.program + " ";
    const std::size_t indent = columns(lead) - columns(line.program) - 1;
    std::vector<std::string> forms;
    for (const OptionEntry& e : played_options(line))
        forms.push_back("[" + long_form(e) + "]");
    std::string text = wrapped(lead, {forms.begin(), forms.end()}, columns(lead));
    for (const OptionEntry& e : actions)
        text.append(indent, ' ')
            .append(line.program)
            .append(" -")
            .append(1, e.letter)
            .append("|")
            .append(long_form(e))
            .append("\n");
    text += paragraphs(translated(line.summary));
    for (const OptionEntry& e : every_option(line)) {
        std::string left(e.letter ? 2 : long_column, ' ');
        if (e.letter)
            left.append("-").append(1, e.letter).append(", ");
        left.append(long_form(e));
        left.resize(std::max(left.size() + 2, help_column), ' ');
        text += wrapped(left, words_of(translated(e.help)), help_column);
    }
    const char* closing = translated(line.closing);
    return text + paragraphs(line.closing_place ? formatted(closing, line.closing_place).c_str()
                                                : closing);
}

std::optional<long> digits_number(std::string_view text, long most) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long value = 0;
    for (char digit : text) {
        if (value > (most - (digit - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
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
        std::fprintf(stderr, "%s: %s\n", line.program, reading.error.c_str());
        std::fprintf(stderr, _("Try '%s --help'.\n"), line.program);
        return usage_error;
    case Reading::play:
        break;
    }
    return 0;
}

} // namespace taviro
