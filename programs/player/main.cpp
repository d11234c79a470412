// The intro in a window.

#include "datadir.h"
#include "options.h"
#include "taviro.h"
#include "taviro_icon.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    taviro::Options options = taviro::parse_options(argc, argv);
    switch (options.action) {
    case taviro::Options::help:
        std::fputs(taviro::usage, stdout);
        return 0;
    case taviro::Options::version:
        std::puts("taviro " TAVIRO_VERSION);
        return 0;
    case taviro::Options::bad:
        std::fprintf(stderr, "taviro: %s\n%s", options.error.c_str(), taviro::usage);
        return 2;
    case taviro::Options::play:
        break;
    }
    // Screenshots go to the folder the program was started in, not to the data folder.
    std::error_code error;
    options.window.screenshots = std::filesystem::current_path(error);
    options.window.icon = taviro_icon;
    options.window.icon_size = taviro_icon_size;
    pc::window::configure(options.window);
    if (!taviro::enter_data_dir(
            taviro::data_dir(options.data.empty() ? nullptr : options.data.c_str()), "taviro"))
        return 1;
    return taviro::main();
}
