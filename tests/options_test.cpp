// The window program's command line.

#include "options.h"

#include <gtest/gtest.h>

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

TEST(Options, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(parse({"--help"}).action, taviro::Options::help);
    EXPECT_EQ(parse({"--fullscreen", "--help", "--bogus"}).action, taviro::Options::help);
    EXPECT_EQ(parse({"--version"}).action, taviro::Options::version);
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
    };
    for (const Case& c : cases) {
        taviro::Options o = parse(c.args);
        EXPECT_EQ(o.action, taviro::Options::bad) << c.named;
        EXPECT_NE(o.error.find(c.named), std::string::npos) << o.error;
    }
}

} // namespace
