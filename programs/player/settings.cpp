#include "settings.h"

#include "utf8_path.h"
#include "whole_file.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace taviro {
namespace {

namespace fs = std::filesystem;

constexpr struct {
    const char* name;
    displays::Look look;
} looks[] = {{"sharp", displays::Look::sharp},
             {"nearest", displays::Look::nearest},
             {"integer", displays::Look::integer}};

// One line's key and value into s; false when either is not understood.
bool take_setting(std::string_view key, std::string_view value, displays::window::Settings& s) {
    std::string v(value);
    if (key == "scaling")
        return look_from_name(value, s.look);
    if (key == "fullscreen") {
        s.fullscreen = value == "yes";
        return value == "yes" || value == "no";
    }
    if (key == "window") {
        char x = 0, rest = 0;
        return std::sscanf(v.c_str(), "%d%c%d%c", &s.width, &x, &s.height, &rest) == 3 &&
               x == 'x' && s.width >= displays::window::min_width &&
               s.height >= displays::window::min_height && s.width <= 16384 && s.height <= 16384;
    }
    if (key == "screenshots") {
        s.screenshots = pc::path_of(v);
        return !value.empty();
    }
    return false;
}

} // namespace

std::string_view trimmed(std::string_view s) {
    auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

bool look_from_name(std::string_view name, displays::Look& look) {
    for (const auto& l : looks)
        if (name == l.name) {
            look = l.look;
            return true;
        }
    return false;
}

const char* look_name(displays::Look look) {
    for (const auto& l : looks)
        if (l.look == look)
            return l.name;
    return looks[0].name;
}

bool read_settings(const fs::path& file, displays::window::Settings& settings, std::string& error) {
    std::error_code code;
    if (!fs::exists(fs::symlink_status(file, code)))
        return true;
    // A folder or a FIFO in its place is no settings file, and opening a FIFO would block.
    std::ifstream in;
    if (fs::is_regular_file(file, code))
        in.open(file);
    std::stringstream text;
    text << in.rdbuf(); // nothing from an empty file, which is no fault
    if (!in.is_open() || in.bad()) {
        error = "cannot read " + pc::utf8_of(file);
        return false;
    }
    displays::window::Settings read = settings;
    int number = 0;
    for (std::string line; std::getline(text, line);) {
        ++number;
        std::string_view l = trimmed(line);
        if (l.empty() || l.starts_with('#'))
            continue;
        auto eq = l.find('=');
        std::string_view key = trimmed(l.substr(0, eq)), value;
        if (eq != std::string_view::npos)
            value = trimmed(l.substr(eq + 1));
        bool good = eq != std::string_view::npos && take_setting(key, value, read);
        if (!good) {
            error = pc::utf8_of(file) + ":" + std::to_string(number) + ": not understood: " + line;
            return false;
        }
    }
    settings = read;
    return true;
}

std::string settings_text(const displays::window::Settings& s) {
    return std::string("# TAVIRO's settings, written when the player ends. Options on the command\n"
                       "# line win for their run and are kept here.\n"
                       "# The look: sharp, nearest or integer.\n"
                       "scaling = ") +
           look_name(s.look) + "\n# Full screen at the start: yes or no.\nfullscreen = " +
           (s.fullscreen ? "yes" : "no") +
           "\n# The window's size, WxH.\nwindow = " + std::to_string(s.width) + "x" +
           std::to_string(s.height) +
           "\n# Where Ctrl+F5 saves the screen.\nscreenshots = " + pc::utf8_of(s.screenshots) +
           "\n";
}

namespace {

// The file resolved when made ready: a link (one's dotfiles) keeps leading to the file written.
struct Prepared {
    pc::FileTarget file;
    std::string text;
    bool aimed = false;
};
Prepared prepared[2];
std::atomic<const Prepared*> ready = nullptr;

} // namespace

void prepare_settings(const fs::path& file, const displays::window::Settings& settings) {
    // The copy not in use is filled, then made the one in use.
    Prepared& p = ready.load() == &prepared[0] ? prepared[1] : prepared[0];
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    p.aimed = p.file.aim(pc::utf8_of(file), pc::Links::followed);
    p.text = settings_text(settings);
    ready = &p;
}

void write_prepared_settings() {
    // Each player writes through a temporary of its own, so two ending together never mix texts.
    const Prepared* p = ready.load();
    if (p && p->aimed)
        pc::write_whole_file(p->file, p->text.data(), p->text.size());
}

} // namespace taviro
