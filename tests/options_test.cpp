// The command lines of the player and the recorder, each against its manual page.

#include "player/options.h"
#include "player/settings.h"
#include "recorder/options.h"
#include "test_support.h"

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

taviro::Options parse(std::vector<const char*> args) {
    args.insert(args.begin(), "taviro");
    return taviro::parse_options(static_cast<int>(args.size()), args.data());
}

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
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        EXPECT_EQ(o.action, taviro::Options::play) << line << o.error;
        EXPECT_EQ(o.window.fullscreen, c.fullscreen) << line;
        EXPECT_EQ(o.window.width, c.width) << line;
        EXPECT_EQ(o.window.height, c.height) << line;
        EXPECT_EQ(o.window.look, c.look) << line;
        EXPECT_EQ(o.data, c.data) << line;
    }
}

TEST(Options, WhatWasChosenIsKnown) {
    taviro::Options none = parse({});
    EXPECT_FALSE(none.chose_fullscreen || none.chose_size || none.chose_look ||
                 none.chose_screenshots);
    taviro::Options all = parse(
        {"--windowed", "--window", "640x480", "--scaling=nearest", "--screenshots", "/tmp/s"});
    EXPECT_TRUE(all.chose_fullscreen);
    EXPECT_TRUE(all.chose_size);
    EXPECT_TRUE(all.chose_look);
    EXPECT_TRUE(all.chose_screenshots);
    EXPECT_EQ(all.window.screenshots, "/tmp/s");
    EXPECT_FALSE(parse({"--data", "d"}).chose_screenshots);
}

TEST(Options, HelpAndVersionWinOverWhatFollows) {
    for (const char* help : {"--help", "-h"})
        EXPECT_EQ(parse({help}).action, taviro::Options::help) << help;
    EXPECT_EQ(parse({"--fullscreen", "--help", "--bogus"}).action, taviro::Options::help);
    for (const char* version : {"--version", "-V"})
        EXPECT_EQ(parse({version}).action, taviro::Options::version) << version;
}

TEST(Options, ParsingStartsOverAtEachCall) {
    EXPECT_EQ(parse({"--bogus"}).action, taviro::Options::bad);
    EXPECT_EQ(parse({"--window", "640x480"}).window.width, 640);
    EXPECT_EQ(parse({"-h"}).action, taviro::Options::help);
}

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
    };
    for (const Case& c : cases) {
        taviro::Options o = parse(c.args);
        EXPECT_EQ(o.action, taviro::Options::bad) << c.named;
        EXPECT_NE(o.error.find(c.named), std::string::npos) << o.error;
        EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
    }
}

// Each program's command line with its manual page.
struct Program {
    const taviro::CommandLine& line;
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
            std::string shown = std::string(e.letter ? std::string("-") + e.letter + ", " : "") +
                                "--" + e.name +
                                (e.placeholder ? std::string(" ") + e.placeholder : "");
            EXPECT_NE(usage.find(shown), std::string::npos) << shown;
        }
        for (const std::string& l : lines_of(usage))
            EXPECT_LE(l.size(), 80u) << p.line.program << ": " << l;
    }
}

// The lines of one section of a manual page, up to the next.
std::vector<std::string> man_section(const char* page, const std::string& title) {
    std::ifstream in(page);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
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
    line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ )"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"re(\s*"(.*?)"\s*)re"), "$1");
    return line;
}

TEST(CommandLines, EachManualPageAgreesWithItsTable) {
    for (const Program& p : programs) {
        // The synopses: "[--name VALUE]" for a run, "-l | --name" for what ends at once; each
        // option's paragraph tagged "--name VALUE" or "-l, --name" right after .TP.
        std::set<std::string> synopsis, tags, in_synopsis, described;
        for (const taviro::OptionEntry& e : taviro::every_option(p.line)) {
            std::string form = std::string("--") + e.name;
            if (e.placeholder)
                form += std::string(" ") + e.placeholder;
            synopsis.insert(e.letter ? std::string("-") + e.letter + " | " + form : form);
            tags.insert(e.letter ? std::string("-") + e.letter + ", " + form : form);
        }
        for (const std::string& line : man_section(p.page, "SYNOPSIS"))
            if (line.starts_with(".OP ") || line.starts_with(".BR "))
                in_synopsis.insert(unmarked(line));
        std::vector<std::string> options = man_section(p.page, "OPTIONS");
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
    void SetUp() override { std::ofstream(folder / "file"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The text with "@" standing for the scratch folder.
    std::string here(std::string text) const {
        if (auto at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, folder.string());
        return text;
    }
    record::Options parse(const std::vector<std::string>& args) const {
        std::vector<std::string> given = {"taviro-record"};
        for (const std::string& a : args)
            given.push_back(here(a));
        std::vector<const char*> argv;
        for (const std::string& a : given)
            argv.push_back(a.c_str());
        return record::parse_options(static_cast<int>(argv.size()), argv.data());
    }
    const std::filesystem::path folder = scratch_folder("taviro-record-options");
};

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
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.args).action, c.action) << c.args[0];
}
} // namespace

namespace {

// A scratch folder as HOME and XDG_CONFIG_HOME, put back afterwards.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/taviro-settings-XXXXXX";
        folder = mkdtemp(name);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::filesystem::path folder;
};

TEST_F(SettingsFile, FoldersFollowTheEnvironment) {
    EXPECT_EQ(taviro::settings_path(), folder / "config/taviro/taviro.conf");
    EXPECT_EQ(taviro::default_screenshots(), folder / "Pictures/TAVIRO");
    write(folder / "config/user-dirs.dirs", "# xdg\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(taviro::default_screenshots(), folder / "Bilder/TAVIRO");
    write(folder / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/shots\"\n");
    EXPECT_EQ(taviro::default_screenshots(), std::filesystem::path("/srv/shots/TAVIRO"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(taviro::settings_path(), folder / ".config/taviro/taviro.conf");
}

TEST_F(SettingsFile, WhatIsWrittenIsReadBack) {
    displays::window::Settings kept;
    kept.fullscreen = true;
    kept.width = 1024;
    kept.height = 600;
    kept.look = displays::Look::nearest;
    kept.screenshots = "/some where/shots";
    std::filesystem::path file = taviro::settings_path();
    taviro::prepare_settings(file, kept);
    taviro::write_prepared_settings();
    displays::window::Settings read;
    std::string error;
    ASSERT_TRUE(taviro::read_settings(file, read, error)) << error;
    EXPECT_EQ(read.fullscreen, true);
    EXPECT_EQ(read.width, 1024);
    EXPECT_EQ(read.height, 600);
    EXPECT_EQ(read.look, displays::Look::nearest);
    EXPECT_EQ(read.screenshots, "/some where/shots");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    // Each look by its name.
    for (displays::Look look :
         {displays::Look::sharp, displays::Look::nearest, displays::Look::integer}) {
        displays::Look back = displays::Look::sharp;
        EXPECT_TRUE(taviro::look_from_name(taviro::look_name(look), back));
        EXPECT_EQ(back, look);
    }
}

TEST_F(SettingsFile, AMissingFileKeepsTheDefaultsAndABrokenOneIsNamed) {
    displays::window::Settings read;
    std::string error;
    EXPECT_TRUE(taviro::read_settings(folder / "none.conf", read, error));
    EXPECT_EQ(read.width, 960);
    struct Case {
        const char* text;
        const char* named;
    } cases[] = {
        {"window = 100x100\n", ":2:"}, {"window = 640x480x\n", ":2:"},
        {"scaling = smooth\n", ":2:"}, {"fullscreen = maybe\n", ":2:"},
        {"# ok\nvolume = 3\n", ":3:"}, {"screenshots =\n", ":2:"},
        {"window 640x480\n", ":2:"},   {"window = 99999x480\n", ":2:"},
    };
    for (const Case& c : cases) {
        write(folder / "broken.conf", std::string("scaling = integer\n") + c.text);
        displays::window::Settings s;
        error.clear();
        EXPECT_FALSE(taviro::read_settings(folder / "broken.conf", s, error)) << c.text;
        EXPECT_EQ(s.look, displays::Look::sharp) << c.text; // nothing taken from a broken file
        EXPECT_EQ(s.width, 960) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
    // What cannot be read as a file, among it a FIFO, which would block an open.
    std::filesystem::create_directories(folder / "a folder.conf");
    ASSERT_EQ(mkfifo((folder / "fifo.conf").c_str(), 0600), 0);
    write(folder / "empty.conf", "");
    displays::window::Settings s;
    EXPECT_FALSE(taviro::read_settings(folder / "a folder.conf", s, error));
    EXPECT_FALSE(taviro::read_settings(folder / "fifo.conf", s, error));
    EXPECT_TRUE(taviro::read_settings(folder / "empty.conf", s, error)) << error;
}

} // namespace
