// The window program's command line.

#include "options.h"

#include <gtest/gtest.h>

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
        pc::Look look;
        std::string data;
    } cases[] = {
        {{}, false, 960, 720, pc::Look::sharp, ""},
        {{"--fullscreen"}, true, 960, 720, pc::Look::sharp, ""},
        {{"--window", "640x480"}, false, 640, 480, pc::Look::sharp, ""},
        {{"--window=320x240", "--scaling", "integer"}, false, 320, 240, pc::Look::integer, ""},
        {{"--scaling=nearest", "--data", "some dir"},
         false,
         960,
         720,
         pc::Look::nearest,
         "some dir"},
        {{"--data=../x", "--scaling", "sharp", "--fullscreen"},
         true,
         960,
         720,
         pc::Look::sharp,
         "../x"},
        {{"--fullscreen", "--windowed"}, false, 960, 720, pc::Look::sharp, ""},
        {{"--scal", "integer", "--full", "--window=400x300"},
         true,
         400,
         300,
         pc::Look::integer,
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
    };
    for (const Case& c : cases) {
        taviro::Options o = parse(c.args);
        EXPECT_EQ(o.action, taviro::Options::bad) << c.named;
        EXPECT_NE(o.error.find(c.named), std::string::npos) << o.error;
        EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
    }
}

TEST(Options, UsageShowsEveryOption) {
    std::string usage = taviro::usage();
    for (const taviro::OptionEntry& e : taviro::option_table) {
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
    for (const taviro::OptionEntry& e : taviro::option_table) {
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
