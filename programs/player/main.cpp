// The intro in a window.

#include "arguments.h"
#include "datadir.h"
#include "options.h"
#include "settings.h"
#include "taviro.h"
#include "taviro_icon.h"
#include "window.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The settings file's, overridden by what the command line chose.
displays::window::Settings window_settings(const taviro::Options& options) {
    displays::window::Settings settings;
    settings.screenshots = taviro::default_screenshots();
    std::string error;
    if (!taviro::read_settings(taviro::settings_path(), settings, error))
        std::fprintf(stderr, "taviro: %s (the defaults are used)\n", error.c_str());
    const displays::window::Settings& chosen = options.window;
    if (options.chose_fullscreen)
        settings.fullscreen = chosen.fullscreen;
    if (options.chose_size) {
        settings.width = chosen.width;
        settings.height = chosen.height;
    }
    if (options.chose_look)
        settings.look = chosen.look;
    if (options.chose_screenshots)
        settings.screenshots = chosen.screenshots;
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    taviro::Arguments arguments(argc, argv);
    taviro::Options options = taviro::parse_options(arguments.count(), arguments.values());
    if (options.action != taviro::Options::play)
        return taviro::answer(taviro::player_command_line, options);
    displays::window::Settings settings = window_settings(options);
    // The screenshot folder stays where it was named, whatever folder the data is read from.
    std::error_code error;
    settings.screenshots = std::filesystem::absolute(settings.screenshots, error);
    settings.program = "taviro";
    settings.title = "TAVIRO";
    settings.window_class = "taviro";
    settings.screenshot_prefix = "taviro";
    settings.icon = taviro_icon;
    settings.icon_size = taviro_icon_size;
    displays::window::configure(settings);
    // Kept however the player ends: the intro's end, the window closed, Ctrl+C or Ctrl+Break.
    std::filesystem::path file = taviro::settings_path();
    taviro::prepare_settings(file, settings);
    displays::window::on_settings_changed(
        [file](const displays::window::Settings& now) { taviro::prepare_settings(file, now); });
    displays::window::on_interrupt(taviro::write_prepared_settings);
    std::atexit(taviro::write_prepared_settings);
    if (!taviro::enter_data_dir(
            taviro::data_dir(options.data.empty() ? nullptr : options.data.c_str()), "taviro"))
        return 1;
    return taviro::main();
}
