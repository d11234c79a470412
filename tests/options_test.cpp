// The window program's command line.

#include "options.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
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

TEST(Options, UsageShowsEveryOption) {
    std::string usage = taviro::usage(taviro::player_command_line);
    for (const taviro::OptionEntry& e : taviro::player_command_line.options) {
        std::string shown =
            std::string("--") + e.name + (e.value ? std::string(" ") + e.value : "");
        EXPECT_NE(usage.find(shown), std::string::npos) << shown;
        if (e.letter) {
            EXPECT_NE(usage.find(std::string("-") + e.letter + ", --" + e.name), std::string::npos)
                << e.name;
        }
    }
}

// The lines of one section of the manual page, up to the next.
std::vector<std::string> man_section(const std::string& title) {
    std::ifstream page(TAVIRO_MAN_PAGE);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH "))
            inside = line == ".SH " + title;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// Each option as the table has it: "--name VALUE", "-l, --name".
std::set<std::string> table_forms(bool with_letters) {
    std::set<std::string> forms;
    for (const taviro::OptionEntry& e : taviro::player_command_line.options) {
        std::string form = std::string("--") + e.name;
        if (e.value)
            form += std::string(" ") + e.value;
        if (with_letters && e.letter)
            form = std::string("-") + e.letter + ", " + form;
        forms.insert(form);
    }
    return forms;
}

// The manual page's words without its markup: "\-" is a dash, and quoted words join their
// neighbours.
std::string unmarked(std::string line) {
    line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ )"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"re(\s*"(.*?)"\s*)re"), "$1");
    return line;
}

TEST(Options, ManualPageAgreesWithTheTable) {
    std::vector<std::string> synopsis = man_section("SYNOPSIS");
    ASSERT_FALSE(synopsis.empty()) << TAVIRO_MAN_PAGE;
    std::set<std::string> in_synopsis;
    for (const std::string& line : synopsis)
        if (line.starts_with(".OP ") || line.starts_with(".B "))
            in_synopsis.insert(unmarked(line));
    EXPECT_EQ(in_synopsis, table_forms(false));

    // Each option's paragraph starts with the option as its tag, right after .TP.
    std::vector<std::string> options = man_section("OPTIONS");
    std::set<std::string> described;
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == ".TP")
            described.insert(unmarked(options[i + 1]));
    EXPECT_EQ(described, table_forms(true));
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
