// The programs' command line: a table of options read through getopt_long and written out as
// the usage, in the layouts the player and the recorder use.

#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The table covers the shapes an option can take: with and without a letter, with and without a
// value. "size" is also the start of "sizes", so "--size" has to match exactly while "--siz" fits
// both and counts as unknown. "quiet" has letter 0, which is why "-q" is unknown in the fault
// cases below.
constexpr taviro::OptionEntry entries[] = {
    {"quiet", 0, nullptr, "say nothing"},
    {"size", 0, "WxH", "the size\nover two lines"},
    {"sizes", 0, "LIST", "some sizes"},
    {"out", 'o', "DIR", "where to"},
    {"help", 'h', nullptr, "print this and exit"},
    {"version", 'V', nullptr, "print the version and exit"},
};

// The three parameters are what the two layouts differ in; the rest is fixed so that the expected
// texts can be written out whole. The options come from a table with static storage, which
// outlives any description returned here.
taviro::CommandLine line(int synopsis_indent, int long_column, bool apart) {
    return {.program = "prog",
            .options = entries,
            .summary = "Does it.\n",
            .closing = "The end.\n",
            .synopsis_indent = synopsis_indent,
            .long_column = long_column,
            .option_apart_from_argument = apart};
}

// Pairs the outcome of a reading with a log of what the callback was given, so a test can check
// both where the reading stopped and what it had taken before that.
struct Read {
    taviro::Reading reading;
    std::vector<std::pair<std::string, std::string>> taken; // name and value, "-" for none
};

// Takes the arguments by value because it puts the program's name in front, where a main function
// would find it. Callers list just what a user would type after the name.
Read read(const taviro::CommandLine& l, std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    Read r;
    r.reading = taviro::read_command_line(
        l, static_cast<int>(args.size()), args.data(),
        [&r](std::string_view name, const char* value) -> std::string {
            // An option without a value arrives as a null pointer, which must not reach the
            // std::string constructor, so "-" is logged instead. Logging comes before the verdict
            // below: a refused value still shows up in the list of taken options.
            r.taken.emplace_back(name, value ? value : "-");
            // An empty string accepts the option and other text refuses it. The value "bad" is the
            // one this callback refuses, whatever the option.
            return value && std::string_view(value) == "bad" ? "no good: bad" : "";
        });
    return r;
}

using Taken = std::vector<std::pair<std::string, std::string>>;

// Goes through the ways of writing an option: value as the next argument, value after "=", letter
// with the value apart ("-o d") or attached ("-oe"), and the short form "--qu", which fits one
// name only. An option given twice is reported twice, in the order written.
TEST(CommandLine, EachOptionIsTakenInTurnWithItsValue) {
    Read r = read(line(0, 2, true), {"--quiet", "--size", "4x3", "--sizes=1,2", "-o", "d", "--qu",
                                     "--size=5x5", "-oe"});
    EXPECT_EQ(r.reading.action, taviro::Reading::play) << r.reading.error;
    EXPECT_EQ(r.taken, (Taken{{"quiet", "-"},
                              {"size", "4x3"},
                              {"sizes", "1,2"},
                              {"out", "d"},
                              {"quiet", "-"},
                              {"size", "5x5"},
                              {"out", "e"}}));
}

// Each case puts something after the deciding argument that would change the result if the reading
// went on. The exception to stopping at once is a stray argument: in "--quiet more -h" the help
// still wins, so "more" is not a fault until the options have been read.
TEST(CommandLine, HelpVersionAndFaultsEndTheReading) {
    struct Case {
        std::vector<const char*> args;
        taviro::Reading::Action action;
        Taken taken;
    } cases[] = {
        {{"--quiet", "--help", "--size", "1x1"}, taviro::Reading::help, {{"quiet", "-"}}},
        {{"-h", "--bogus"}, taviro::Reading::help, {}},
        {{"--quiet", "more", "-h"}, taviro::Reading::help, {{"quiet", "-"}}},
        {{"--size", "1x1", "-V", "--help"}, taviro::Reading::version, {{"size", "1x1"}}},
        {{"--vers"}, taviro::Reading::version, {}},
        {{"--size", "bad", "--help"}, taviro::Reading::bad, {{"size", "bad"}}},
        {{"--bogus", "--help"}, taviro::Reading::bad, {}},
    };
    for (const Case& c : cases) {
        Read r = read(line(0, 2, true), c.args);
        EXPECT_EQ(r.reading.action, c.action) << c.args[0];
        EXPECT_EQ(r.taken, c.taken) << c.args[0];
    }
    // The text the callback returns becomes the error unchanged, with no option name added.
    EXPECT_EQ(read(line(0, 2, true), {"--size", "bad"}).reading.error, "no good: bad");
}

// getopt_long may move arguments that are not options behind the options, and it keeps its place
// in global variables. Here "file" stands first so that a reordering would show, and a second
// reading follows the first to show that it begins at its own first argument.
TEST(CommandLine, ArgumentsAreLeftAsTheyWereAndEachReadingStartsOver) {
    std::vector<const char*> args = {"prog", "file", "--quiet", "-o", "d"};
    std::vector<const char*> before = args;
    taviro::Reading r =
        taviro::read_command_line(line(0, 2, true), static_cast<int>(args.size()), args.data(),
                                  [](std::string_view, const char*) { return std::string(); });
    EXPECT_EQ(r.error, "unexpected argument 'file'");
    // The vectors hold pointers, so this compares the order and identity of the arguments, not
    // their text.
    EXPECT_EQ(args, before);
    EXPECT_EQ(read(line(0, 2, true), {"-o", "x"}).taken, (Taken{{"out", "x"}}));
}

// The two wordings differ only where a value is given to an option that takes none. In "--he=x"
// the option is named as typed, not as the full "--help". A bad letter is named alone, "-x" out of
// "-xh", and after "--" even "-h" is a plain argument.
TEST(CommandLine, AFaultIsOneLineNamingTheArgument) {
    struct Case {
        std::vector<const char*> args;
        const char* apart;    // with the option named apart from the argument
        const char* as_given; // with the argument named as given
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'", "unknown option '--bogus'"},
        {{"--siz", "1"}, "unknown option '--siz'", "unknown option '--siz'"}, // size or sizes
        {{"-x"}, "unknown option '-x'", "unknown option '-x'"},
        {{"-qh"}, "unknown option '-q'", "unknown option '-q'"},
        // A letter inside a group, after an argument that was good.
        {{"--size=1x1", "-xh"}, "unknown option '-x'", "unknown option '-x'"},
        {{"--quiet", "-ox", "-yh"}, "unknown option '-y'", "unknown option '-y'"},
        {{"--size"}, "option '--size' needs a value", "option '--size' needs a value"},
        {{"-o"}, "option '-o' needs a value", "option '-o' needs a value"},
        {{"--quiet=1"},
         "option '--quiet' takes no value: '--quiet=1'",
         "option '--quiet=1' takes no value"},
        {{"--he=x"}, "option '--he' takes no value: '--he=x'", "option '--he=x' takes no value"},
        {{"--quiet", "more"}, "unexpected argument 'more'", "unexpected argument 'more'"},
        {{"--", "-h"}, "unexpected argument '-h'", "unexpected argument '-h'"},
    };
    for (const Case& c : cases) {
        taviro::Reading apart = read(line(0, 2, true), c.args).reading;
        EXPECT_EQ(apart.action, taviro::Reading::bad) << c.apart;
        EXPECT_EQ(apart.error, c.apart);
        EXPECT_EQ(read(line(0, 2, false), c.args).reading.error, c.as_given);
    }
}

// Splits at newlines and drops them. A text that ends in a newline gives no empty last line, which
// the line counts in the synopsis test rely on.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST(CommandLine, UsageInEitherLayout) {
    // The synopsis leaves out the options that have a letter; they appear in the list alone.
    // Descriptions start at column 22, and a description's second line is indented to the same
    // column.
    EXPECT_EQ(taviro::usage(line(0, 2, true)), "usage: prog [--quiet] [--size WxH] [--sizes LIST]\n"
                                               "Does it.\n"
                                               "  --quiet             say nothing\n"
                                               "  --size WxH          the size\n"
                                               "                      over two lines\n"
                                               "  --sizes LIST        some sizes\n"
                                               "  -o, --out DIR       where to\n"
                                               "  -h, --help          print this and exit\n"
                                               "  -V, --version       print the version and exit\n"
                                               "The end.\n");
    // With long names at column 6, "--quiet" lines up with "--out", since "  -o, " is six
    // characters wide. Descriptions stay at column 22: 6 + 7 for "--quiet" leaves 9 spaces.
    std::vector<std::string> aligned = lines_of(taviro::usage(line(0, 6, true)));
    EXPECT_EQ(aligned[2], "      --quiet         say nothing");
    EXPECT_EQ(aligned[4], "                      over two lines");
    EXPECT_EQ(aligned[6], "  -o, --out DIR       where to");
}

TEST(CommandLine, ALongSynopsisGoesOnWhereItWouldPass79Columns) {
    std::vector<taviro::OptionEntry> many;
    // The first four fill the first line to its 79th column.
    for (const char* name : {"alpha", "bravo", "charlie", "juliett", "delta", "echo", "foxtrot",
                             "golf", "hotel", "india", "kilo"})
        many.push_back({name, 0, "VALUE", "a word"});
    taviro::CommandLine l = line(7, 2, true);
    l.options = many;
    std::vector<std::string> lines = lines_of(taviro::usage(l));
    // After the synopsis come the summary, one line for each option and the closing line, so
    // taking off many.size() + 2 lines leaves the synopsis alone.
    std::vector<std::string> synopsis(lines.begin(), lines.end() - many.size() - 2);
    ASSERT_GT(synopsis.size(), 1u);
    EXPECT_EQ(synopsis[0].size(), 79u) << synopsis[0];
    std::string joined = synopsis[0];
    for (std::size_t i = 1; i < synopsis.size(); ++i) {
        const std::string indent(7, ' ');
        ASSERT_TRUE(synopsis[i].starts_with(indent + " [--")) << synopsis[i];
        // Cutting off the indent but keeping the space before "[" makes the pieces join into the
        // text of an unbroken synopsis.
        std::string words = synopsis[i].substr(indent.size());
        // Its first word would not have fitted on the line before.
        EXPECT_GT(synopsis[i - 1].size() + words.find(']') + 1, 79u) << synopsis[i];
        joined += words;
    }
    for (const std::string& s : synopsis)
        EXPECT_LE(s.size(), 79u) << s;
    // An indent of 0 turns the breaking off: the whole synopsis is then one line, equal to the
    // pieces joined above.
    l.synopsis_indent = 0;
    EXPECT_EQ(lines_of(taviro::usage(l))[0], joined);
}

} // namespace
