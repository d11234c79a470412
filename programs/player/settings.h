// What the player keeps from one run to the next, as DOSBox and Chocolate Doom keep theirs: a
// short text file of the look, full screen, the window's size and the screenshot folder. The
// file is the person's: it is edited, never regenerated, so that comments, keys of their own and
// lines the player does not understand stay as they were written.
#pragma once

#include "window_settings.h"

#include <bitset>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// The values the file holds, by their keys; a set of them is Keys.
enum class Key { scaling, fullscreen, window, screenshots };
using Keys = std::bitset<4>;
Keys keys_of(std::initializer_list<Key> keys);

// Each key's values of from, into to.
void copy_settings(Keys keys, const displays::window::Settings& from,
                   displays::window::Settings& to);

// Whether the file can hold the value, which is read back trimmed from one line.
bool storable(std::string_view value);

// A settings file as read: its lines as written, and the line that set each key last.
struct SettingsFile {
    std::filesystem::path path;
    bool readable = true; // false: what could not be read is never replaced
    std::vector<std::string> lines;
    bool ends_in_newline = true;
    int line_of[4] = {-1, -1, -1, -1}; // by Key; -1 where no line sets it
};

// Takes what the file's lines say into settings. A missing file is an empty one. Each line not
// understood is one warning, showing the line cut to 100 characters and its control bytes
// escaped; a file that cannot be read is one warning, and is not readable.
SettingsFile read_settings(const std::filesystem::path& file, displays::window::Settings& settings,
                           std::vector<std::string>& warnings);

// The file's text with the values of keys from settings: each in the line that set it, else in
// a line added at the end. A new file begins with a comment on what it holds.
std::string edited_settings(const SettingsFile& file, const displays::window::Settings& settings,
                            Keys keys);

// What the player keeps of this run: the values of saved (--save) as the window took them, and
// full screen and the window's size where the person changed them after the window opened. The
// file's text is made ready at each change and written whole when the program ends, also from a
// signal handler: the writing is async-signal-safe, through a temporary of the process renamed
// over the file (or over the file a symbolic link there leads to). A failed save is one line on
// standard error naming the file and the reason.
void keep_settings(SettingsFile file, const displays::window::Settings& started, Keys saved);
void window_reported(const displays::window::Settings& now);
void write_kept_settings();

} // namespace taviro
