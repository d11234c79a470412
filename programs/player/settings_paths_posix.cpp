/*
 * Works out the POSIX paths afresh from the environment at each call; the folders are only named
 * here, not made.
 */
#include "settings.h"

#include <cstdlib>
#include <fstream>

namespace taviro {
namespace {

namespace fs = std::filesystem;

fs::path home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

fs::path config_home() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value counts as unset, since its meaning would change with the working directory.
    return config && *config == '/' ? fs::path(config) : home() / ".config";
}

} // namespace

const char settings_place[] = "$XDG_CONFIG_HOME/taviro/taviro.conf (~/.config/taviro/taviro.conf)";

fs::path settings_path() {
    return config_home() / "taviro" / "taviro.conf";
}

fs::path default_screenshots() {
    // user-dirs.dirs holds lines such as XDG_PICTURES_DIR="$HOME/Pictures".
    std::ifstream dirs(config_home() / "user-dirs.dirs");
    // Stays when the file cannot be opened or no line gives a usable folder; of several usable
    // lines the last wins.
    fs::path pictures = home() / "Pictures";
    for (std::string line; std::getline(dirs, line);) {
        std::string_view l = trimmed(line);
        if (!l.starts_with("XDG_PICTURES_DIR=\"") || !l.ends_with('"'))
            continue;
        // The prefix is 18 characters and the closing quote one: XDG_PICTURES_DIR="/p" has 21,
        // leaving 2, /p.
        std::string_view value = l.substr(18, l.size() - 19);
        if (value.starts_with("$HOME"))
            pictures = home().string() + std::string(value.substr(5));
        else if (value.starts_with('/'))
            pictures = std::string(value);
    }
    return pictures / "TAVIRO";
}

} // namespace taviro
