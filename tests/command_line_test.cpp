// The programs' command line: a table of options, each with what takes its value, read through
// getopt_long and written out as the usage.

#include "command_line.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the test's entries took, by their place in the table, with the value ("-" for none).
struct Taken : taviro::Reading {
    std::vector<std::pair<std::size_t, std::string>> taken;
};

// The place is a template argument, so each table entry gets a plain function of its own and the
// record shows which one was called. The cast down needs the caller to pass a Taken. An empty
// result accepts the value; "bad" is refused, but only after it was recorded.
template <std::size_t place> std::string took(taviro::Reading& read, std::string_view value) {
    static_cast<Taken&>(read).taken.emplace_back(place, value.empty() ? "-" : value);
    return value == "bad" ? "no good" : "";
}

// The number in took<> must match the entry's position. "size" is also the beginning of "sizes",
// which makes "--siz" ambiguous while "--size" still matches exactly, and only "out" has a letter.
constexpr taviro::OptionEntry entries[] = {
    {"quiet", 0, nullptr, "say nothing", took<0>},
    {"size", 0, "WxH",
     "the size of what is made, as a width and a height in pixels, each at least one and at "
     "most the screen's",
     took<1>},
    {"sizes", 0, "LIST", "some sizes", took<2>},
    {"out", 'o', "DIR", "where to", took<3>},
};

const taviro::CommandLine line = {
    .program = "prog", .options = entries, .summary = "Does it.", .closing = "The end."};

using Takes = std::vector<std::pair<std::size_t, std::string>>;

// The arguments come by value so that the program's name can go in front, in the place of argv[0],
// without changing the caller's list.
Taken read(std::vector<const char*> args, const taviro::CommandLine& l = line) {
    args.insert(args.begin(), "prog");
    Taken t;
    taviro::read_command_line(l, static_cast<int>(args.size()), args.data(), t);
    return t;
}

TEST(CommandLine, EachOptionIsTakenInTurnWithItsValue) {
    // Nine options give seven takes: --data is the reader's own option, so it fills data instead
    // of calling an entry, and its last value wins. "--qu" and "--da" are unambiguous beginnings.
    Taken r = read({"--quiet", "--size", "4x3", "--sizes=1,2", "-o", "d", "--qu", "--size=5x5",
                    "-oe", "--data", "here", "--da=there"});
    EXPECT_EQ(r.action, taviro::Reading::play) << r.error;
    EXPECT_EQ(r.taken,
              (Takes{{0, "-"}, {1, "4x3"}, {2, "1,2"}, {3, "d"}, {0, "-"}, {1, "5x5"}, {3, "e"}}));
    EXPECT_EQ(r.data, "there");
}

TEST(CommandLine, HelpVersionAndFaultsEndTheReading) {
    // The first help, version or faulty option decides, and nothing after it is taken. A stray
    // word is weaker: "--quiet more -h" still gives help, so the reader has to look past "more"
    // before complaining of it.
    struct Case {
        std::vector<const char*> args;
        taviro::Reading::Action action;
        Takes taken;
    } cases[] = {
        {{"--quiet", "--help", "--size", "1x1"}, taviro::Reading::help, {{0, "-"}}},
        {{"-h", "--bogus"}, taviro::Reading::help, {}},
        {{"--quiet", "more", "-h"}, taviro::Reading::help, {{0, "-"}}},
        {{"--size", "1x1", "-V", "--help"}, taviro::Reading::version, {{1, "1x1"}}},
        {{"--vers"}, taviro::Reading::version, {}},
        {{"--size", "bad", "--help"}, taviro::Reading::bad, {{1, "bad"}}},
        {{"--bogus", "--help"}, taviro::Reading::bad, {}},
        {{"--data=", "-h"}, taviro::Reading::bad, {}},
    };
    for (const Case& c : cases) {
        Taken r = read(c.args);
        EXPECT_EQ(r.action, c.action) << c.args[0];
        EXPECT_EQ(r.taken, c.taken) << c.args[0];
    }
}

TEST(CommandLine, ArgumentsAreLeftAsTheyWereAndEachReadingStartsOver) {
    // GNU getopt_long may move words that are not options to the end of the array it is given;
    // "file" stands first to provoke that. The vectors compare pointers, so a mere change of order
    // shows.
    std::vector<const char*> args = {"prog", "file", "--quiet", "-o", "d"};
    std::vector<const char*> before = args;
    Taken r;
    taviro::read_command_line(line, static_cast<int>(args.size()), args.data(), r);
    EXPECT_EQ(r.error, "unexpected argument 'file'");
    EXPECT_EQ(args, before);
    // getopt keeps its position in global variables, so a reading that follows another has to
    // start from the first argument again.
    EXPECT_EQ(read({"-o", "x"}).taken, (Takes{{3, "x"}}));
}

TEST(CommandLine, AFaultIsOneLineNamingTheArgument) {
    // "--he=x" is resolved to --help while the argument is quoted as typed, and "-obad" is
    // reported under the long name. In "-ox" the x is the value of -o, which leaves "-yh" as the
    // fault.
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--siz", "1"}, "unknown option '--siz'"}, // size or sizes
        {{"-x"}, "unknown option '-x'"},
        {{"-qh"}, "unknown option '-q'"},
        // A letter inside a group, after an argument that was good.
        {{"--size=1x1", "-xh"}, "unknown option '-x'"},
        {{"--quiet", "-ox", "-yh"}, "unknown option '-y'"},
        {{"--size"}, "option '--size' needs a value"},
        {{"-o"}, "option '-o' needs a value"},
        {{"--quiet=1"}, "option '--quiet' takes no value: '--quiet=1'"},
        {{"--he=x"}, "option '--help' takes no value: '--he=x'"},
        {{"--quiet", "more"}, "unexpected argument 'more'"},
        {{"--", "-h"}, "unexpected argument '-h'"},
        {{"--sizes=bad"}, "--sizes: no good"},
        {{"-obad"}, "--out: no good"},
        {{"--data", ""}, "--data: the folder name is empty"},
    };
    for (const Case& c : cases) {
        Taken r = read(c.args);
        EXPECT_EQ(r.action, taviro::Reading::bad) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

// Help starts after 25 columns. The first help line of --size ends at 77, and "pixels," with its
// space would bring it to 85. The table has no --data, --help or --version: usage() adds them.
TEST(CommandLine, UsageShowsEveryOptionWithItsHelpWrapped) {
    EXPECT_EQ(taviro::usage(line),
              "usage: prog [--quiet] [--size WxH] [--sizes LIST] [--out DIR] [--data DIR]\n"
              "       prog -h|--help\n"
              "       prog -V|--version\n"
              "Does it.\n"
              "      --quiet            say nothing\n"
              "      --size WxH         the size of what is made, as a width and a height in\n"
              "                         pixels, each at least one and at most the screen's\n"
              "      --sizes LIST       some sizes\n"
              "  -o, --out DIR          where to\n"
              "      --data DIR         the folder of the data files (default: the current\n"
              "                         directory when it holds any of them, else the one the\n"
              "                         program was built or installed with)\n"
              "  -h, --help             print this summary and exit\n"
              "  -V, --version          print the version and exit\n"
              "The end.\n");
}

TEST(CommandLine, ALongSynopsisGoesOnUnderItsFirstOptionWhereItWouldPass79Columns) {
    // "usage: prog" takes 11 columns and the options 16, 16, 18 and 18 with their spaces, which
    // makes 79. Another name or order among these four would lose the exact fit.
    std::vector<taviro::OptionEntry> many;
    // The first four fill the first line to its 79th column.
    for (const char* name : {"alpha", "bravo", "charlie", "juliett", "delta", "echo", "foxtrot",
                             "golf", "hotel", "india", "kilo"})
        many.push_back({name, 0, "VALUE", "a word", took<0>});
    taviro::CommandLine l = line;
    l.options = many;
    std::vector<std::string> lines = lines_of(taviro::usage(l));
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 79u) << lines[0];
    std::string joined = lines[0];
    std::size_t i = 1;
    // Continuation lines are indented by 12, the width of "usage: prog ". The 2 stands for the
    // closing bracket and the space before the option: "[--delta VALUE]" gives 26 - 12 + 2 = 16,
    // and 79 + 16 passes the limit.
    for (const std::string indent(12, ' '); lines[i].starts_with(indent + "[--"); ++i) {
        // Its first word would not have fitted on the line before.
        EXPECT_GT(lines[i - 1].size() + lines[i].find(']') - indent.size() + 2, 79u) << lines[i];
        // Joined into one line again, the synopsis can be searched for each whole option wherever
        // the breaks fell.
        joined += " " + lines[i].substr(indent.size());
    }
    EXPECT_GT(i, 2u);
    EXPECT_EQ(lines[i], "       prog -h|--help");
    for (const std::string& s : lines)
        EXPECT_LE(s.size(), 79u) << s;
    for (const taviro::OptionEntry& e : many)
        EXPECT_NE(joined.find(std::string(" [--") + e.name + " VALUE]"), std::string::npos)
            << e.name;
}

// The columns a terminal gives a text of ASCII and Hangul syllables, each syllable three bytes
// of UTF-8 and two columns wide.
std::size_t columns(std::string_view text) {
    // In UTF-8 the syllables U+AC00 to U+D7A3 begin with a byte from EA to ED, and their other
    // bytes stay below C0, so each counts once. Taking one off its three bytes leaves two columns.
    std::size_t syllables = 0;
    for (std::size_t at = 0; at + 2 < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) >= 0xEA &&
            static_cast<unsigned char>(text[at]) <= 0xED)
            ++syllables;
    return text.size() - syllables;
}

TEST(CommandLine, AHangulLetterTakesTwoColumnsOfTheUsage) {
    const taviro::OptionEntry korean[] = {
        {"size", 0, "WxH",
         "만들 그림의 크기를 너비와 높이로 정합니다. 둘 다 1 이상이고 화면보다 크지 않아야 "
         "하며, 기본값은 화면에 맞는 가장 큰 크기입니다. 한 글자가 두 칸을 차지합니다.",
         took<0>},
    };
    taviro::CommandLine l = line;
    l.options = korean;
    l.summary = "그림을 만들어 화면에 보여 주는 작은 프로그램입니다. 한글로 된 설명도 한 줄이 "
                "터미널의 80칸을 넘지 않도록 나뉘어야 합니다.";
    std::vector<std::string> lines = lines_of(taviro::usage(l));
    // The summary follows the three synopses, and the options' lines begin with a space; a line
    // that goes on with the help stands in its column.
    auto goes_on = [&lines](std::size_t i) {
        return i > 3 && (lines[i].starts_with(std::string(25, ' ')) ||
                         (lines[i][0] != ' ' && lines[i - 1][0] != ' '));
    };
    std::size_t wrapped = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The two checks hold the width from both sides: wrapping by characters would make lines
        // too wide here, and wrapping by bytes would break them too early for the check below.
        EXPECT_LE(columns(lines[i]), 79u) << lines[i];
        if (!goes_on(i))
            continue;
        ++wrapped;
        // Its first word would not have fitted on the line before.
        std::string_view text = lines[i];
        std::size_t start = text.find_first_not_of(' ');
        std::string_view word = text.substr(start, text.find(' ', start) - start);
        EXPECT_GT(columns(lines[i - 1]) + 1 + columns(word), 79u) << lines[i];
    }
    // The help of --data alone gives two such lines, so the third has to come from the Korean
    // text.
    EXPECT_GE(wrapped, 3u);
}

} // namespace

TEST(CommandLine, ANumberIsDigitsAloneUpToItsMost) {
    // Leading zeros pass, but signs, spaces and other notations do not. With LONG_MAX as the most,
    // one more no longer fits a 64-bit long, so overflow must be caught before the comparison with
    // the most.
    const struct {
        const char* text;
        long most;
        std::optional<long> value;
    } cases[] = {
        {"0", 10, 0},
        {"10", 10, 10},
        {"007", 10, 7},
        {"11", 10, std::nullopt},
        {"", 10, {}},
        {" 5", 10, {}},
        {"5 ", 10, {}},
        {"+5", 10, {}},
        {"-0", 10, {}},
        {"0x5", 99, {}},
        {"5e1", 99, {}},
        {"1.0", 99, {}},
        {"400000", 400000, 400000},
        {"400001", 400000, {}},
        {"99999999999999999999", 400000, {}},
        {"9223372036854775807", LONG_MAX, LONG_MAX},
        {"9223372036854775808", LONG_MAX, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taviro::digits_number(c.text, c.most), c.value) << '"' << c.text << '"';
}
