// The intro in a window.

#include "arguments.h"
#include "datadir.h"
#include "options.h"
#include "settings.h"
#include "taviro.h"
#include "taviro_icon.h"
#include "translation.h"
#include "window.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    taviro::start_translation();
    taviro::Arguments arguments(argc, argv);
    taviro::Options options = taviro::parse_options(arguments.count(), arguments.values());
    if (options.action != taviro::Options::play)
        return taviro::answer(taviro::player_command_line, options);
    // The settings file's, with what the command line chose for this run over them.
    displays::window::Settings settings;
    settings.screenshots = taviro::default_screenshots();
    std::vector<std::string> warnings;
    taviro::SettingsFile file = taviro::read_settings(taviro::settings_path(), settings, warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "taviro: %s\n", warning.c_str());
    taviro::copy_settings(options.chosen, options.window, settings);
    // The screenshot folder stays where it was named, whatever folder the data is read from.
    std::error_code error;
    settings.screenshots = std::filesystem::absolute(settings.screenshots, error);
    settings.program = "taviro";
    settings.title = "TAVIRO";
    settings.window_class = "taviro";
    settings.screenshot_prefix = "taviro";
    settings.icon = taviro_icon;
    settings.icon_size = taviro_icon_size;
    // Ctrl+C and Ctrl+Break are the player's way out, as the window's close button is.
    settings.on_end_request = [](displays::window::EndRequest) { displays::window::end(0); };
    displays::window::configure(settings);
    // Kept however the player ends: the intro's end, the window closed, Ctrl+Q, Ctrl+C or
    // Ctrl+Break.
    taviro::keep_settings(std::move(file), settings,
                          options.save ? options.chosen : taviro::Keys());
    displays::window::on_settings_changed(taviro::window_reported);
    displays::window::on_interrupt(taviro::write_kept_settings);
    std::atexit(taviro::write_kept_settings);
    if (!taviro::enter_data_dir(
            taviro::data_dir(options.data.empty() ? nullptr : options.data.c_str()), "taviro"))
        return 1;
    return taviro::main();
}
