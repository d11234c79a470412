// The command lines of the player and the recorder, each against its manual page.

#include "player/options.h"
#include "player/settings.h"
#include "recorder/options.h"
#include "test_support.h"
#include "whole_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Puts the program's name in front, as a real argv has it, so the rows of the tests below list the
// arguments alone. The vector comes by value, which leaves a row's own list as it was for the
// messages.
taviro::Options parse(std::vector<const char*> args) {
    args.insert(args.begin(), "taviro");
    return taviro::parse_options(static_cast<int>(args.size()), args.data());
}

// Each row states the whole outcome, so an option that also disturbs a setting it has nothing to
// do with fails too. Of two opposite options the later one counts: "--fullscreen --windowed" ends
// windowed. Long names may be shortened, as in "--scal" and "--full", so a new option that begins
// the same way could make a short form ambiguous and break the last row.
TEST(Options, ChoicesAreTaken) {
    struct Case {
        std::vector<const char*> args;
        bool fullscreen;
        int width, height;
        displays::Look look;
        std::string data;
    } cases[] = {
        {{}, false, 960, 720, displays::Look::sharp, ""},
        {{"--fullscreen"}, true, 960, 720, displays::Look::sharp, ""},
        {{"--window", "640x480"}, false, 640, 480, displays::Look::sharp, ""},
        {{"--window=320x240", "--scaling", "integer"},
         false,
         320,
         240,
         displays::Look::integer,
         ""},
        {{"--scaling=nearest", "--data", "some dir"},
         false,
         960,
         720,
         displays::Look::nearest,
         "some dir"},
        {{"--data=../x", "--scaling", "sharp", "--fullscreen"},
         true,
         960,
         720,
         displays::Look::sharp,
         "../x"},
        {{"--fullscreen", "--windowed"}, false, 960, 720, displays::Look::sharp, ""},
        {{"--scal", "integer", "--full", "--window=400x300"},
         true,
         400,
         300,
         displays::Look::integer,
         ""},
    };
    for (const Case& c : cases) {
        taviro::Options o = parse(c.args);
        // The arguments joined by spaces, only to tell in a failure's message which row it was.
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        // The parser's own error is added here because a row wrongly refused would otherwise show
        // only that the action differs.
        EXPECT_EQ(o.action, taviro::Options::play) << line << o.error;
        EXPECT_EQ(o.window.fullscreen, c.fullscreen) << line;
        EXPECT_EQ(o.window.width, c.width) << line;
        EXPECT_EQ(o.window.height, c.height) << line;
        EXPECT_EQ(o.window.look, c.look) << line;
        EXPECT_EQ(o.data, c.data) << line;
    }
}

// "chosen" records which settings were named, not which differ from the defaults: "--windowed"
// asks for what is the default anyway and still marks Key::fullscreen. "--data" has no key, so it
// never appears there. "--save" may stand before or after the options it applies to.
TEST(Options, WhatWasChosenAndWhetherToSaveItAreKnown) {
    using taviro::Key;
    const struct {
        std::vector<const char*> args;
        taviro::Keys chosen;
        bool save;
    } cases[] = {
        {{}, {}, false},
        {{"--data", "d"}, {}, false},
        {{"--windowed"}, taviro::keys_of({Key::fullscreen}), false},
        {{"--fullscreen", "--save"}, taviro::keys_of({Key::fullscreen}), true},
        {{"--save", "--window", "640x480", "--data=d"}, taviro::keys_of({Key::window}), true},
        {{"--scaling=nearest", "--screenshots", "/tmp/s", "--save"},
         taviro::keys_of({Key::scaling, Key::screenshots}),
         true},
    };
    for (const auto& c : cases) {
        taviro::Options o = parse(c.args);
        EXPECT_EQ(o.action, taviro::Options::play) << o.error;
        EXPECT_EQ(o.chosen, c.chosen) << c.args.size();
        EXPECT_EQ(o.save, c.save) << c.args.size();
    }
    // The rows above compare only the keys; this checks that the value given also lands in the
    // window's settings.
    EXPECT_EQ(parse({"--screenshots", "/tmp/s"}).window.screenshots, "/tmp/s");
}

TEST(Options, HelpAndVersionWinOverWhatFollows) {
    for (const char* help : {"--help", "-h"})
        EXPECT_EQ(parse({help}).action, taviro::Options::help) << help;
    // "--bogus" alone is an error, so getting help here shows that the parse ends at "--help" and
    // does not look at the rest.
    EXPECT_EQ(parse({"--fullscreen", "--help", "--bogus"}).action, taviro::Options::help);
    for (const char* version : {"--version", "-V"})
        EXPECT_EQ(parse({version}).action, taviro::Options::version) << version;
}

// The three calls run in one process on purpose. A parser that kept its place in static state
// would begin the second call where the first stopped, and after two arguments were used up it
// would miss the single "-h" at index 1.
TEST(Options, ParsingStartsOverAtEachCall) {
    EXPECT_EQ(parse({"--bogus"}).action, taviro::Options::bad);
    EXPECT_EQ(parse({"--window", "640x480"}).window.width, 640);
    EXPECT_EQ(parse({"-h"}).action, taviro::Options::help);
}

// The size rows mark the edges of what is taken: a width of 319 is refused where 320 passes in the
// test above, 16385 is too wide, and signs or blanks around the numbers are errors. In "-xh" the
// unknown letter comes first, so it is reported alone and the "h" behind it does not turn the run
// into help. "--save" with "--data" has nothing to keep, since "--data" is no setting of the file.
TEST(Options, BadArgumentsAreNamed) {
    struct Case {
        std::vector<const char*> args;
        const char* named; // what the message must show
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-f"}, "-f"},
        {{"story.dat"}, "story.dat"},
        {{"--window"}, "--window"},
        {{"--window", "640"}, "640"},
        {{"--window", "640x"}, "640x"},
        {{"--window", "x480"}, "x480"},
        {{"--window", "319x240"}, "319x240"},
        {{"--window", "640x-480"}, "640x-480"},
        {{"--window", "99999999x480"}, "99999999x480"},
        {{"--window", "16385x480"}, "16385x480"},
        {{"--window", "+640x480"}, "+640x480"},
        {{"--window", " 640x480"}, " 640x480"},
        {{"--window", "640x 480"}, "640x 480"},
        {{"--window", "640x480 "}, "640x480 "},
        {{"--scaling", "smooth"}, "smooth"},
        {{"--scaling"}, "--scaling"},
        {{"--data"}, "--data"},
        {{"--data", ""}, "--data"},
        {{"--fullscreen=yes"}, "--fullscreen=yes"},
        {{"--help=1"}, "--help=1"},
        {{"-x"}, "-x"},
        {{"--screenshots="}, "--screenshots"},
        {{"--fullscreen", "extra"}, "extra"},
        {{"--fullscreen", "-xh"}, "'-x'"},
        {{"--data=d", "-xy"}, "'-x'"},
        {{"--save"}, "--save: nothing to keep"},
        {{"--save", "--data", "d"}, "--save: nothing to keep"},
        {{"--save=yes", "--fullscreen"}, "--save=yes"},
        {{"--save", "--screenshots", "two\nlines"}, "cannot keep a --screenshots folder"},
        {{"--screenshots", " blank", "--save"}, "cannot keep a --screenshots folder"},
        {{"--save", "--screenshots=blank\t"}, "cannot keep a --screenshots folder"},
    };
    for (const Case& c : cases) {
        taviro::Options o = parse(c.args);
        EXPECT_EQ(o.action, taviro::Options::bad) << c.named;
        EXPECT_NE(o.error.find(c.named), std::string::npos) << o.error;
        // The message has to stay on one line even where the argument holds a newline, as in the
        // "two\nlines" row. That row and the two with blanks at an end are refused because the
        // settings file holds one value to a line and blanks around a value do not belong to it,
        // so such a folder could not be read back the same.
        EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
    }
}

// Each program's command line with its manual page.
struct Program {
    const taviro::CommandLine& line;
    // The path of the page's source. It is made by joining two string literals, so
    // TAVIRO_PACKAGING has to be a literal itself.
    const char* page;
} const programs[] = {
    {taviro::player_command_line, TAVIRO_PACKAGING "/taviro.6.in"},
    {record::recorder_command_line, TAVIRO_PACKAGING "/taviro-record.1.in"},
};

TEST(CommandLines, UsageShowsEveryOptionInLinesOfAtMost80Columns) {
    for (const Program& p : programs) {
        std::string usage = taviro::usage(p.line);
        EXPECT_TRUE(usage.starts_with(std::string("usage: ") + p.line.program + " [--")) << usage;
        for (const taviro::OptionEntry& e : taviro::every_option(p.line)) {
            // The form looked for, built from the option's table entry: a letter of zero means no
            // short form and a null placeholder means no value. A letter h with the name help and
            // no placeholder gives "-h, --help".
            std::string shown = std::string(e.letter ? std::string("-") + e.letter + ", " : "") +
                                "--" + e.name +
                                (e.placeholder ? std::string(" ") + e.placeholder : "");
            // The text is looked for in one piece, so a usage line broken between an option and
            // its value fails here even if both words are shown.
            EXPECT_NE(usage.find(shown), std::string::npos) << shown;
        }
        for (const std::string& l : lines_of(usage))
            EXPECT_LE(l.size(), 80u) << p.line.program << ": " << l;
    }
}

// The lines of one section of a manual page, up to the next.
std::vector<std::string> man_section(const char* page, const std::string& title) {
    // A page that cannot be opened gives no lines, which then fails the comparison with the table
    // instead of passing unnoticed.
    std::ifstream in(page);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Every heading decides anew whether the lines after it count, so the next ".SH" closes
        // the section, and the heading itself is never among the lines. The whole line is
        // compared: a title in quotes or with other spacing would not be found.
        if (line.starts_with(".SH "))
            inside = line == ".SH " + title;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// The manual page's words without its markup: "\-" is a dash, and quoted words join their
// neighbours.
std::string unmarked(std::string line) {
    // The steps turn a line such as .BR \-h " | " \-\-help into "-h | --help": first the request
    // at the start goes, then each "\-" becomes a dash, then the quotes go.
    line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ )"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    // The blanks outside the quotes are dropped and those inside stay, so the spacing that remains
    // is what the page would print. The match is the shortest one, so two quoted words on a line
    // are treated separately. The raw string needs its own delimiter because the pattern contains
    // a parenthesis followed by a quote, which would end a plain one.
    line = std::regex_replace(line, std::regex(R"re(\s*"(.*?)"\s*)re"), "$1");
    return line;
}

// The table and the page are compared as sets in both directions: an option without a paragraph
// fails, and so does a paragraph or synopsis for an option that is gone. The order on the page and
// repeated entries make no difference.
TEST(CommandLines, EachManualPageAgreesWithItsTable) {
    for (const Program& p : programs) {
        // The synopses: "[--name VALUE]" for a run, "-l | --name" for what ends at once; each
        // option's paragraph tagged "--name VALUE" or "-l, --name" right after .TP.
        std::set<std::string> synopsis, tags, in_synopsis, described;
        for (const taviro::OptionEntry& e : taviro::every_option(p.line)) {
            std::string form = std::string("--") + e.name;
            if (e.placeholder)
                form += std::string(" ") + e.placeholder;
            // The two sets differ only in what joins the letter to the name, " | " in a synopsis
            // and ", " in a paragraph's tag. An option without a letter has the same text in both.
            synopsis.insert(e.letter ? std::string("-") + e.letter + " | " + form : form);
            tags.insert(e.letter ? std::string("-") + e.letter + ", " + form : form);
        }
        for (const std::string& line : man_section(p.page, "SYNOPSIS"))
            if (line.starts_with(".OP ") || line.starts_with(".BR "))
                in_synopsis.insert(unmarked(line));
        std::vector<std::string> options = man_section(p.page, "OPTIONS");
        // The tag is the line after ".TP", so the loop stops one short of the end. Written as i +
        // 1 < size, the bound also holds for an empty section, where size - 1 would wrap round to
        // a huge number.
        for (std::size_t i = 0; i + 1 < options.size(); ++i)
            if (options[i] == ".TP")
                described.insert(unmarked(options[i + 1]));
        EXPECT_EQ(in_synopsis, synopsis) << p.page;
        EXPECT_EQ(described, tags) << p.page;
    }
}

// A scratch folder, removed afterwards, for what the recorder's options look at on disk.
class RecorderOptions : public ::testing::Test {
  protected:
    // Opening the stream is enough to create an empty file, which gives the tests a path that
    // exists and is not a folder.
    void SetUp() override { std::ofstream(folder / "file"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The text with "@" standing for the scratch folder.
    std::string here(std::string text) const {
        // Only the first "@" is replaced, so a row can name the scratch folder once in each text.
        if (auto at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, folder.string());
        return text;
    }
    record::Options parse(const std::vector<std::string>& args) const {
        // The strings are completed before any pointer to them is taken, because a growing vector
        // moves its strings and would leave earlier pointers dangling. They end with this call, so
        // the Options returned must own whatever text it keeps; the tests read it afterwards.
        std::vector<std::string> given = {"taviro-record"};
        for (const std::string& a : args)
            given.push_back(here(a));
        std::vector<const char*> argv;
        for (const std::string& a : given)
            argv.push_back(a.c_str());
        return record::parse_options(static_cast<int>(argv.size()), argv.data());
    }
    // Set up anew for each test, since gtest builds a fixture object per test, and ready before
    // SetUp puts its file in it.
    const std::filesystem::path folder = scratch_folder("taviro-record-options");
};

// The output paths come back absolute, while the data folder stays as typed and need not exist:
// "/nonexistent" is taken. A number with leading zeros is still decimal, "0012" being 12, the
// ending of a video may be in capitals, and a file that already exists is accepted for "--gif".
TEST_F(RecorderOptions, ChoicesAreTakenWithOutputsFromTheCurrentFolder) {
    namespace fs = std::filesystem;
    struct Case {
        std::vector<std::string> args;
        fs::path out;
        std::string gif, video;
        long hold;
        std::string data;
    } cases[] = {
        {{}, "capture", "", "", 105, ""},
        {{"--out", "pages", "--hold", "0"}, "pages", "", "", 0, ""},
        {{"--out=@/new", "--gif", "run.gif", "--hold=400000"}, "@/new", "run.gif", "", 400000, ""},
        {{"--hold", "0012"}, "capture", "", "", 12, ""},
        {{"--ou", "p", "--ho", "7", "--vid", "a.MP4", "--da", "d"}, "p", "", "a.MP4", 7, "d"},
        {{"--video", "x/run.webm", "--gif=../r.gif"}, "capture", "../r.gif", "x/run.webm", 105, ""},
        {{"--video", "run.mkv", "--data", "/nonexistent"},
         "capture",
         "",
         "run.mkv",
         105,
         "/nonexistent"},
        {{"--out", "@", "--gif", "@/file"}, "@", "@/file", "", 105, ""},
    };
    // Gives the path the parser should have made of a row's text: "run.gif" becomes the current
    // folder plus "/run.gif", and "../r.gif" keeps its dots. An empty path stays empty because it
    // stands for an output that was not asked for, and must not turn into the current folder.
    auto at = [this](const std::string& path) {
        return path.empty() ? path : fs::absolute(here(path)).string();
    };
    for (const Case& c : cases) {
        record::Options o = parse(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(o.action, record::Options::play) << line << o.error;
        EXPECT_EQ(o.out, at(c.out)) << line;
        EXPECT_EQ(o.gif, at(c.gif)) << line;
        EXPECT_EQ(o.video, at(c.video)) << line;
        EXPECT_EQ(o.hold, c.hold) << line;
        EXPECT_EQ(o.data, c.data) << line;
    }
}

// Whole messages are compared here, not parts of them. A number of frames is digits only, so "+5",
// "-0" and "0x5" are refused though they could be read as numbers, and "-1" is taken as the value
// of "--hold" and not as an option. A slash at the end is enough to make a path a folder: "new/"
// is refused though nothing of that name exists. "mp4" without its dot is a name and no ending.
TEST_F(RecorderOptions, BadArgumentsAreRefusedWithWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string error; // "@" the scratch folder
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--hold=5", "-xh"}, "unknown option '-x'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--out", "pages", "extra"}, "unexpected argument 'extra'"},
        {{"--hold"}, "option '--hold' needs a value"},
        {{"--out", "pages", "--gif"}, "option '--gif' needs a value"},
        {{"--help=yes"}, "option '--help' takes no value: '--help=yes'"},
        {{"--hold", "1x"}, "--hold: 1x is not a number of frames from 0 to 400000"},
        {{"--hold=1x"}, "--hold: 1x is not a number of frames from 0 to 400000"},
        {{"--hold", "-1"}, "--hold: -1 is not a number of frames from 0 to 400000"},
        {{"--hold", ""}, "--hold:  is not a number of frames from 0 to 400000"},
        {{"--hold", "400001"}, "--hold: 400001 is not a number of frames from 0 to 400000"},
        {{"--hold", " 5"}, "--hold:  5 is not a number of frames from 0 to 400000"},
        {{"--hold", "5 "}, "--hold: 5  is not a number of frames from 0 to 400000"},
        {{"--hold", "+5"}, "--hold: +5 is not a number of frames from 0 to 400000"},
        {{"--hold", "-0"}, "--hold: -0 is not a number of frames from 0 to 400000"},
        {{"--hold", "0x5"}, "--hold: 0x5 is not a number of frames from 0 to 400000"},
        {{"--hold", "99999999999999999999"},
         "--hold: 99999999999999999999 is not a number of frames from 0 to 400000"},
        {{"--out", ""}, "--out: the folder name is empty"},
        {{"--out=@/file"}, "--out: @/file is not a folder"},
        {{"--gif", ""}, "--gif: the file name is empty"},
        {{"--gif", "@"}, "--gif: @ is a folder"},
        {{"--gif", "new/"}, "--gif: new/ is a folder"},
        {{"--video", ""}, "--video: the file name is empty"},
        {{"--video", "@/"}, "--video: @/ is a folder"},
        {{"--video", "run.avi"}, "--video: run.avi is not a .mp4, .webm or .mkv file"},
        {{"--video", "run"}, "--video: run is not a .mp4, .webm or .mkv file"},
        {{"--video", "mp4"}, "--video: mp4 is not a .mp4, .webm or .mkv file"},
        {{"--data", ""}, "--data: the folder name is empty"},
    };
    for (const Case& c : cases) {
        record::Options o = parse(c.args);
        EXPECT_EQ(o.action, record::Options::bad) << c.error;
        // The expected text goes through the same replacement as the arguments did, so "@" stands
        // for one folder on both sides.
        EXPECT_EQ(o.error, here(c.error));
    }
}

TEST_F(RecorderOptions, HelpAndVersionWinOverWhatFollowsAndNeedNothingOfWhatWentBefore) {
    struct Case {
        std::vector<std::string> args;
        record::Options::Action action;
    } cases[] = {
        {{"--help"}, record::Options::help},
        {{"--out", "pages", "-h"}, record::Options::help},
        // The video's name is checked by its ending alone: no module is loaded to know it.
        {{"--video", "a.mp4", "--help"}, record::Options::help},
        {{"--data", "/nonexistent", "-V", "--bogus"}, record::Options::version},
        {{"--version"}, record::Options::version},
    };
    // A row needs at least one argument, since the first one labels it.
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.args).action, c.action) << c.args[0];
}
} // namespace

namespace {

namespace fs = std::filesystem;
using displays::window::Settings;
using taviro::Key;
using taviro::keys_of;

// Reads the bytes as they are, so carriage returns and a missing last newline can be compared. A
// file that is not there gives an empty string, which is why tests of absence ask the file system
// instead.
std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Values unlike the defaults in every key.
Settings unusual() {
    // A key lost in writing or reading comes back as its default and so shows. A new setting needs
    // a value here that differs from its default, or the round trips below prove nothing about it.
    Settings s;
    s.fullscreen = true;
    s.width = 1024;
    s.height = 600;
    s.look = displays::Look::nearest;
    s.screenshots = "/some where/shots";
    return s;
}

// A scratch folder as HOME and XDG_CONFIG_HOME, put back afterwards.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before every test, which matters because the test of the folders unsets one of the
        // two. From here on every path the settings code works out lies in the scratch folder.
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        fs::create_directories(file.parent_path());
    }
    void TearDown() override { fs::remove_all(folder); }
    void write(const fs::path& to, const std::string& text) {
        // Makes the folders on the way, then replaces what the file held. The stream is a
        // temporary that closes at the end of its statement, so the text is on disk before a test
        // reads it.
        fs::create_directories(to.parent_path());
        std::ofstream(to, std::ios::binary) << text;
    }
    // A run of the player: the file read, the window opened as the first report says and
    // changed as the others do, and what is kept written as the player ends. What the run
    // said on standard error.
    std::string run(const Settings& started, taviro::Keys saved,
                    const std::vector<Settings>& reports) {
        // The values read go into a copy that is then dropped: the caller's "started" already says
        // what the player would have after its options. What the run needs from the reading is the
        // file as it was found, which is moved on to keep_settings.
        Settings s = started;
        std::vector<std::string> warnings;
        taviro::SettingsFile read = taviro::read_settings(file, s, warnings);
        testing::internal::CaptureStderr();
        taviro::keep_settings(std::move(read), started, saved);
        // The reports must come between keep_settings and the final write, and their order counts,
        // the first being the window as it opened. An empty list is a run whose window never
        // opened.
        for (const Settings& now : reports)
            taviro::window_reported(now);
        taviro::write_kept_settings();
        return testing::internal::GetCapturedStderr();
    }
    const fs::path folder = scratch_folder("taviro-settings");
    // Declared after "folder", whose value it is built from; members are initialised in the order
    // they are declared.
    const fs::path file = folder / "config/taviro/taviro.conf";
};

// Without a user-dirs.dirs the pictures go under "Pictures" in HOME. With one, its "$HOME" is
// replaced and an absolute path is taken as it stands, and "TAVIRO" is added in each case. Without
// XDG_CONFIG_HOME the settings are looked for under ".config" in HOME.
TEST_F(SettingsFile, FoldersFollowTheEnvironment) {
    EXPECT_EQ(taviro::settings_path(), file);
    EXPECT_EQ(taviro::default_screenshots(), folder / "Pictures/TAVIRO");
    write(folder / "config/user-dirs.dirs", "# xdg\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(taviro::default_screenshots(), folder / "Bilder/TAVIRO");
    write(folder / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/shots\"\n");
    EXPECT_EQ(taviro::default_screenshots(), fs::path("/srv/shots/TAVIRO"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(taviro::settings_path(), folder / ".config/taviro/taviro.conf");
}

TEST_F(SettingsFile, ANewFileSaysWhatItHoldsAndIsReadBack) {
    Settings defaults;
    std::vector<std::string> warnings;
    // Reading a file that does not exist is no error and gives something that can be edited. The
    // warnings are collected in the same vector as those of the second reading, so the check below
    // covers both.
    taviro::SettingsFile none = taviro::read_settings(file, defaults, warnings);
    std::string text = taviro::edited_settings(none, unusual(), taviro::Keys().set());
    EXPECT_TRUE(text.starts_with("# ")) << text;
    write(file, text);
    Settings read;
    taviro::read_settings(file, read, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(read.fullscreen, true);
    EXPECT_EQ(read.width, 1024);
    EXPECT_EQ(read.height, 600);
    EXPECT_EQ(read.look, displays::Look::nearest);
    EXPECT_EQ(read.screenshots, "/some where/shots");
    // Each look by its name.
    for (displays::Look look :
         {displays::Look::sharp, displays::Look::nearest, displays::Look::integer}) {
        displays::Look back = displays::Look::sharp;
        EXPECT_TRUE(taviro::look_from_name(taviro::look_name(look), back));
        EXPECT_EQ(back, look);
    }
}

// Only the bytes of a value are replaced: "  window=640x480  " with its CR keeps its indent, its
// missing blanks round the sign and its ending. Where a key stands twice the last valid line is
// rewritten, as that is the one that counts. A key with no valid line gets one at the end, after a
// newline if the text lacked it.
TEST_F(SettingsFile, APersonsWordsStayAndOnlyTheValuesChangedAreRewritten) {
    const struct {
        const char* what;
        std::string before;
        taviro::Keys changed;
        std::string after;
    } cases[] = {
        {"comments, a key of one's own, a bad line, blanks and a CR kept",
         "# mine\nvolume = 3\nscaling = fancy\nscaling = sharp\n  window=640x480  \r\n"
         "fullscreen = no\n",
         keys_of({Key::window, Key::fullscreen}),
         "# mine\nvolume = 3\nscaling = fancy\nscaling = sharp\n  window=1024x600  \r\n"
         "fullscreen = yes\n"},
        {"the last line of a key is the one that counts", "window = 640x480\nwindow = 800x600\n",
         keys_of({Key::window}), "window = 640x480\nwindow = 1024x600\n"},
        {"a key that only a bad line sets gets a line at the end", "scaling = fancy",
         keys_of({Key::scaling}), "scaling = fancy\nscaling = nearest\n"},
        {"no last newline added to a line rewritten", "fullscreen = no", keys_of({Key::fullscreen}),
         "fullscreen = yes"},
        {"a longer value made shorter", "screenshots = /a folder with a long name/shots\n",
         keys_of({Key::screenshots}), "screenshots = /some where/shots\n"},
        {"nothing changed", "  # x\nvolume=3", {}, "  # x\nvolume=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(file, c.before);
        Settings read;
        std::vector<std::string> warnings;
        taviro::SettingsFile f = taviro::read_settings(file, read, warnings);
        std::string after = taviro::edited_settings(f, unusual(), c.changed);
        EXPECT_EQ(after, c.after);
        // What was written is what is read back.
        write(file, after);
        Settings back;
        taviro::read_settings(file, back, warnings);
        // Starts from the defaults and takes over the changed keys alone. A row whose unchanged
        // keys held something other than the defaults would therefore fail the comparisons below.
        Settings expected;
        taviro::copy_settings(c.changed, unusual(), expected);
        EXPECT_EQ(back.fullscreen, expected.fullscreen);
        EXPECT_EQ(back.width, expected.width);
        EXPECT_EQ(back.look, expected.look);
        EXPECT_EQ(back.screenshots, expected.screenshots);
    }
}

// The line is shown with control bytes and bytes that are no UTF-8 as \xNN and with backslashes
// doubled, so it cannot act on a terminal. It is cut after 100 characters, not bytes: a hundred
// Hangul letters, 300 bytes, are shown whole. An escaped byte counts as one character, so 99
// letters and an ESC just fit.
TEST_F(SettingsFile, EachLineNotUnderstoodIsOneWarningShownSafelyAndTheRestIsTaken) {
    const std::string hangul = "\xed\x95\x9c"; // 한
    std::string hundred_hangul;
    for (int i = 0; i < 100; ++i)
        hundred_hangul += hangul;
    const struct {
        std::string line, shown;
    } cases[] = {
        {"hello world", "hello world"},
        {"window = 1x1", "window = 1x1"},
        {"window = 640x480x", "window = 640x480x"},
        {"window = 99999x480", "window = 99999x480"},
        {"window 640x480", "window 640x480"},
        {"scaling = fancy", "scaling = fancy"},
        {"fullscreen = maybe", "fullscreen = maybe"},
        {"screenshots =", "screenshots ="},
        {"volume = 3", "volume = 3"},
        {"x\x1b[31mRED\x1b[0m", "x\\x1b[31mRED\\x1b[0m"},
        {std::string("scaling = sharp\0 junk", 21), "scaling = sharp\\x00 junk"},
        {"tab\tand\\back", "tab\\x09and\\\\back"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},                            // the C1 control CSI
        {"\xff\xfe caf\xc3", "\\xff\\xfe caf\\xc3"}, // no UTF-8
        {std::string(100, 'a'), std::string(100, 'a')},
        {std::string(101, 'a'), std::string(100, 'a') + "..."},
        {std::string(1'000'000, 'b'), std::string(100, 'b') + "..."},
        {hundred_hangul + "x", hundred_hangul + "..."},
        {std::string(99, 'c') + "\x1b" + "d", std::string(99, 'c') + "\\x1b..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The line under test is the third, hence the ":3:" expected. Good lines stand before and
        // after it to show that reading goes on, the last of them without a newline.
        write(file, "# the look\nscaling = integer\n" + c.line + "\nfullscreen = yes");
        Settings read;
        std::vector<std::string> warnings;
        taviro::SettingsFile f = taviro::read_settings(file, read, warnings);
        EXPECT_TRUE(f.readable);
        EXPECT_EQ(warnings, std::vector<std::string>{
                                file.string() + ":3: not understood, kept as it is: " + c.shown});
        EXPECT_EQ(read.look, displays::Look::integer);
        EXPECT_EQ(read.fullscreen, true);
        // Still the default, so a window line that was refused has left nothing behind.
        EXPECT_EQ(read.width, 960);
    }
}

// What the player keeps of a run.
struct PlayerRun {
    const char* what;
    const char* before; // the file's text, or nullptr for no file
    Settings started;   // the file's values with the options over them
    // Keys that "--save" asked to keep, written even if the person changed nothing in the window.
    taviro::Keys saved;
    std::vector<Settings> reports; // the window's, the first as it opened
    const char* after;             // nullptr: the file left as it was
};

Settings sized(int width, int height, bool fullscreen = false) {
    Settings s;
    s.width = width;
    s.height = height;
    s.fullscreen = fullscreen;
    return s;
}

// The first report is the starting point, and what differs from it in the last one is the person's
// doing. Started at 5000x5000 and opened at 1024x1024, nothing is written; opened at 640x480 and
// ended at 700x500, the new size is. For a key under "--save" the window's value is written in any
// case, or the starting value if no window opened.
TEST_F(SettingsFile, WhatThePersonChangedIsKeptAndOptionsOnlyWithSave) {
    const PlayerRun runs[] = {
        {"an option alone is for its run",
         "# mine\nwindow = 800x600\n",
         sized(640, 480),
         {},
         {sized(640, 480)},
         nullptr},
        {"a size reduced to fit the screen is not the person's",
         "window = 800x600\n",
         sized(5000, 5000),
         {},
         {sized(1024, 1024)},
         nullptr},
        {"a resize",
         "# mine\nwindow = 800x600\n",
         sized(640, 480),
         {},
         {sized(640, 480), sized(700, 500)},
         "# mine\nwindow = 700x500\n"},
        {"full screen",
         "window = 800x600\n",
         sized(800, 600),
         {},
         {sized(800, 600), sized(800, 600, true)},
         "window = 800x600\nfullscreen = yes\n"},
        {"full screen on and off again is no change",
         "fullscreen = no\n",
         sized(800, 600),
         {},
         {sized(800, 600), sized(800, 600, true), sized(800, 600)},
         nullptr},
        {"--save",
         "# mine\nwindow = 800x600\n",
         sized(640, 480),
         keys_of({Key::window}),
         {sized(640, 480)},
         "# mine\nwindow = 640x480\n"},
        {"--save of a size reduced keeps the size the window took",
         "window = 800x600\n",
         sized(4000, 3000),
         keys_of({Key::window}),
         {sized(1280, 960)},
         "window = 1280x960\n"},
        {"--save when the window never opened",
         "x\n",
         sized(640, 480, true),
         keys_of({Key::fullscreen}),
         {},
         "x\nfullscreen = yes\n"},
        {"no file and nothing changed", nullptr, sized(640, 480), {}, {sized(640, 480)}, nullptr},
    };
    for (const PlayerRun& r : runs) {
        SCOPED_TRACE(r.what);
        fs::remove(file);
        if (r.before)
            write(file, r.before);
        struct stat before {};
        stat(file.c_str(), &before);
        EXPECT_EQ(run(r.started, r.saved, r.reports), "");
        if (r.after) {
            EXPECT_EQ(text_of(file), r.after);
        } else if (r.before) {
            EXPECT_EQ(text_of(file), r.before);
            struct stat after {};
            stat(file.c_str(), &after);
            // A save that put a new file under the old name would give another inode even with the
            // same text, which comparing the text cannot show.
            EXPECT_EQ(after.st_ino, before.st_ino); // not even written again
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        }
        // Counts the whole folder, so a temporary file left beside the settings fails too.
        EXPECT_EQ(names_in(file.parent_path()).size(), r.before || r.after ? 1u : 0u);
    }
    // A new file: its comment, then the value changed alone.
    fs::remove(file);
    run(sized(640, 480), {}, {sized(640, 480), sized(640, 480, true)});
    std::vector<std::string> lines = lines_of(text_of(file));
    EXPECT_EQ(lines.back(), "fullscreen = yes");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("# ")) << lines[i];
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsNeverReplaced) {
    const struct {
        const char* what;
        // Puts the obstacle at the file's path. The lambdas capture nothing, so they convert to
        // plain function pointers.
        void (*make)(const fs::path& file);
        const char* reason;
    } cases[] = {
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "Is a directory"},
        {"a FIFO, which would block an open", [](const fs::path& f) { mkfifo(f.c_str(), 0600); },
         "not a regular file"},
        {"a link that leads to itself", [](const fs::path& f) { fs::create_symlink(f, f); },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        c.make(file);
        Settings read;
        std::vector<std::string> warnings;
        taviro::SettingsFile f = taviro::read_settings(file, read, warnings);
        EXPECT_FALSE(f.readable);
        EXPECT_EQ(warnings, std::vector<std::string>{
                                "cannot read " + file.string() + ": " + c.reason +
                                " (the defaults are used, and this run's changes will not be "
                                "kept)"});
        // The type of the entry itself, without following a link; the link to itself could not be
        // followed at all.
        auto type = fs::symlink_status(file).type();
        // Every key is to be saved and the window changed as well, so there is every reason to
        // write, and still nothing may be. Nothing is printed either, as the reading has already
        // given its warning.
        EXPECT_EQ(
            run(sized(640, 480), taviro::Keys().set(), {sized(640, 480), sized(700, 500, true)}),
            "");
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        EXPECT_EQ(names_in(file.parent_path()), std::set<std::string>{"taviro.conf"});
    }
}

TEST_F(SettingsFile, AFailedSaveIsOneLineNamingTheFileAndTheReason) {
    const struct {
        const char* what;
        void (*make)(const fs::path& file);
        const char* reason;
    } cases[] = {
        {"a link into a folder that is not there",
         [](const fs::path& f) { fs::create_symlink("missing/taviro.conf", f); },
         "No such file or directory"},
        {"a settings folder that is a dangling link",
         [](const fs::path& f) {
             // The folder was made just above and is empty, so a plain remove is enough to free
             // its name for the link. Making the folder again then fails with "File exists", since
             // the link holds the name though it leads nowhere.
             fs::remove(f.parent_path());
             fs::create_symlink("nowhere/at/all", f.parent_path());
         },
         "File exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        c.make(file);
        EXPECT_EQ(run(sized(640, 480), keys_of({Key::window}), {sized(640, 480)}),
                  "taviro: cannot save the settings in " + file.string() + ": " + c.reason + "\n");
        // This follows links, so it also shows that nothing was created where the link points.
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(SettingsFile, StaleFilesWhereTheWriterWorksChangeNothingSaved) {
    // The writer's next temporaries, as its last one shows them: the counter is the last eight
    // hex digits before ".tmp".
    std::string probe;
    {
        pc::WholeFile file_to_name;
        ASSERT_GE(file_to_name.open(file.string()), 0);
        probe = fs::path(file_to_name.writing()).filename();
    }
    // Counts back from the end over the four characters of ".tmp" and the eight digits. In a name
    // of 30 characters the digits begin at 18, and "0000002a" there gives a counter of 42. What
    // stands before them is kept as the start of the names made below.
    std::size_t digits = probe.size() - 4 - 8;
    unsigned counter = static_cast<unsigned>(std::stoul(probe.substr(digits, 8), nullptr, 16));
    // Longer than the 32 bytes of the settings written later, so a writer that reused one of these
    // files without emptying it would leave a tail of z's.
    const std::string longer(200, 'z');
    for (unsigned next = counter + 1; next <= counter + 4; ++next) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", next);
        write(file.parent_path() / (probe.substr(0, digits) + hex + ".tmp"), longer);
    }
    // The name an earlier release wrote through, as a file, a folder and a link.
    write(file.string() + ".new", longer);
    write(file, "screenshots = /a folder with a much longer name than the new one\n");
    // Taken once the stale files and the settings file are all in place, so an equal set after the
    // run means that nothing was added and nothing cleared away.
    std::set<std::string> names = names_in(file.parent_path());
    EXPECT_EQ(run(unusual(), keys_of({Key::screenshots}), {unusual()}), "");
    EXPECT_EQ(text_of(file), "screenshots = /some where/shots\n");
    EXPECT_EQ(names_in(file.parent_path()), names);
    for (const std::string& name : names) {
        if (name != "taviro.conf") {
            EXPECT_EQ(text_of(file.parent_path() / name), longer) << name;
        }
    }
    fs::remove(file.string() + ".new");
    fs::create_directory(file.string() + ".new");
    // Adds a window line with a folder standing at the old name; the next run, with a link there,
    // rewrites that same line to 800x600.
    run(sized(640, 480), keys_of({Key::window}), {sized(640, 480)});
    fs::remove(file.string() + ".new");
    fs::create_symlink(folder / "elsewhere", file.string() + ".new");
    EXPECT_EQ(run(sized(800, 600), keys_of({Key::window}), {sized(800, 600)}), "");
    EXPECT_EQ(text_of(file), "screenshots = /some where/shots\nwindow = 800x600\n");
    EXPECT_TRUE(fs::is_symlink(file.string() + ".new"));
    // The link's target never existed, so writing through the link would have created it.
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

} // namespace
