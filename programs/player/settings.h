// What the player keeps from one run to the next, as DOSBox and Chocolate Doom keep theirs: a
// short text file of the look, full screen, the window's size and the screenshot folder, read
// at the start and written when the player ends.
#pragma once

#include "window_settings.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace taviro {

// The looks by the names the command line and the settings file give them.
bool look_from_name(std::string_view name, displays::Look& look);
const char* look_name(displays::Look look);

// Where each system keeps a user's settings and pictures (settings_paths_*.cpp): on POSIX
// $XDG_CONFIG_HOME/taviro/taviro.conf, else ~/.config/taviro/taviro.conf; on Windows
// %APPDATA%\TAVIRO\taviro.conf.
std::filesystem::path settings_path();

// On POSIX TAVIRO in the pictures folder that $XDG_CONFIG_HOME/user-dirs.dirs names, else
// ~/Pictures/TAVIRO; on Windows TAVIRO in the user's Pictures folder.
std::filesystem::path default_screenshots();

// settings_path() as the usage names it.
extern const char settings_place[];

// s without the blanks around it: spaces, tabs, a carriage return.
std::string_view trimmed(std::string_view s);

// Takes what the file holds into settings. A missing file is no fault; one that cannot be read
// or holds a line not understood leaves settings as they were: false, with the reason.
bool read_settings(const std::filesystem::path& file, displays::window::Settings& settings,
                   std::string& error);

std::string settings_text(const displays::window::Settings& settings);

// The file's text made ready at each change, and written whole (through a temporary of the
// process renamed over the file, or over the file a symbolic link there leads to) when the
// program ends, also from a signal handler: the writing is async-signal-safe.
void prepare_settings(const std::filesystem::path& file,
                      const displays::window::Settings& settings);
void write_prepared_settings();

} // namespace taviro
