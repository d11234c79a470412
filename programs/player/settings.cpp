#include "settings.h"

#include "regular_file.h"
#include "translation.h"
#include "utf8_path.h"
#include "whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace taviro {
namespace {

namespace fs = std::filesystem;
using displays::window::Settings;

constexpr struct {
    const char* name;
    displays::Look look;
} looks[] = {{"sharp", displays::Look::sharp},
             {"nearest", displays::Look::nearest},
             {"integer", displays::Look::integer}};

bool take_size(std::string_view value, Settings& s) {
    std::string v(value);
    char x = 0, rest = 0;
    int width = 0, height = 0;
    if (std::sscanf(v.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
        width < displays::window::min_width || height < displays::window::min_height ||
        width > 16384 || height > 16384)
        return false;
    s.width = width;
    s.height = height;
    return true;
}

// Each key: its name in the file, how its value is taken (false: not understood, s unchanged),
// written and copied.
const struct {
    const char* name;
    bool (*take)(std::string_view value, Settings& s);
    std::string (*value)(const Settings& s);
    void (*copy)(const Settings& from, Settings& to);
} keys[] = {
    {"scaling", [](std::string_view v, Settings& s) { return look_from_name(v, s.look); },
     [](const Settings& s) -> std::string { return look_name(s.look); },
     [](const Settings& from, Settings& to) { to.look = from.look; }},
    {"fullscreen",
     [](std::string_view v, Settings& s) {
         if (v != "yes" && v != "no")
             return false;
         s.fullscreen = v == "yes";
         return true;
     },
     [](const Settings& s) -> std::string { return s.fullscreen ? "yes" : "no"; },
     [](const Settings& from, Settings& to) { to.fullscreen = from.fullscreen; }},
    {"window", take_size,
     [](const Settings& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); },
     [](const Settings& from, Settings& to) {
         to.width = from.width;
         to.height = from.height;
     }},
    {"screenshots",
     [](std::string_view v, Settings& s) {
         if (v.empty())
             return false;
         s.screenshots = pc::path_of(v);
         return true;
     },
     [](const Settings& s) { return pc::utf8_of(s.screenshots); },
     [](const Settings& from, Settings& to) { to.screenshots = from.screenshots; }},
};
static_assert(std::size(keys) == Keys().size());

// Where a line's key and value lie: "key = value", blanks around either.
struct Parts {
    std::string_view key;
    std::size_t value_at = 0, value_size = 0;
};

bool parts_of(std::string_view line, Parts& parts) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    parts.key = trimmed(line.substr(0, eq));
    std::string_view value = trimmed(line.substr(eq + 1));
    parts.value_at = value.empty() ? line.size() : std::size_t(value.data() - line.data());
    parts.value_size = value.size();
    return true;
}

// The bytes of the UTF-8 character that begins with byte; 0 for a byte that begins none.
std::size_t utf8_size(unsigned char byte) {
    if (byte < 0x80)
        return 1;
    if (byte < 0xC2)
        return 0;
    if (byte < 0xE0)
        return 2;
    if (byte < 0xF0)
        return 3;
    return byte < 0xF5 ? 4 : 0;
}

// The line as a terminal shows it safely: no more than 100 characters, with control
// characters, backslashes and bytes of no UTF-8 character escaped.
std::string shown(std::string_view line) {
    constexpr int most = 100;
    std::string out;
    int characters = 0;
    for (std::size_t at = 0; at < line.size(); ++characters) {
        if (characters == most)
            return out + "...";
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[at + i]); };
        std::size_t size = utf8_size(byte(0));
        for (std::size_t i = 1; i < size; ++i)
            if (at + i >= line.size() || (byte(i) & 0xC0) != 0x80)
                size = 0;
        // C1 controls, U+0080 to U+009F, are escapes to a terminal too.
        bool control = byte(0) < 0x20 || byte(0) == 0x7F || byte(0) == '\\' ||
                       (size == 2 && byte(0) == 0xC2 && byte(1) < 0xA0);
        if (size == 0 || control) {
            for (std::size_t i = 0; i < std::max<std::size_t>(size, 1); ++i) {
                char escaped[8] = "\\\\";
                if (byte(i) != '\\')
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte(i));
                out += escaped;
            }
            at += std::max<std::size_t>(size, 1);
        } else {
            out.append(line.substr(at, size));
            at += size;
        }
    }
    return out;
}

// What is not a regular file is not read: opening a FIFO could block, and reading a device
// might never end.
constexpr int not_regular = -1;

// The whole file into text: 0, else errno (ENOENT for none) or not_regular.
int read_text(const fs::path& file, std::string& text) {
    errno = 0;
    int fd = pc::open_if_regular(pc::utf8_of(file).c_str(), O_RDONLY);
    if (fd < 0) {
        std::error_code unused;
        return fs::is_directory(file, unused) ? EISDIR : errno ? errno : not_regular;
    }
    int error = 0;
    char buffer[65536];
    for (ssize_t got; !error && (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got >= 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            error = errno;
    }
    close(fd);
    return error;
}

} // namespace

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

std::string_view trimmed(std::string_view s) {
    constexpr const char* blanks = " \t\r";
    auto begin = s.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

bool storable(std::string_view value) {
    return !value.empty() && trimmed(value) == value && value.find('\n') == std::string::npos;
}

Keys keys_of(std::initializer_list<Key> list) {
    Keys set;
    for (Key key : list)
        set.set(static_cast<std::size_t>(key));
    return set;
}

void copy_settings(Keys chosen, const Settings& from, Settings& to) {
    for (std::size_t k = 0; k < chosen.size(); ++k)
        if (chosen[k])
            keys[k].copy(from, to);
}

SettingsFile read_settings(const fs::path& file, Settings& settings,
                           std::vector<std::string>& warnings) {
    SettingsFile read;
    read.path = file;
    std::string text;
    // A dangling link is a file not made yet: writing follows the link and makes it.
    if (int error = read_text(file, text); error && error != ENOENT) {
        warnings.push_back(formatted(
            _("cannot read %s: %s (the defaults are used, and this run's changes will not be "
              "kept)"),
            pc::utf8_of(file).c_str(),
            error == not_regular ? _("not a regular file") : std::strerror(error)));
        read.readable = false;
        return read;
    }
    read.ends_in_newline = text.empty() || text.ends_with('\n');
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        read.lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t number = 0; number < read.lines.size(); ++number) {
        std::string_view line = read.lines[number];
        std::string_view meant = trimmed(line);
        if (meant.empty() || meant.starts_with('#'))
            continue;
        Parts parts;
        bool understood = false;
        if (parts_of(line, parts))
            for (std::size_t k = 0; k < std::size(keys) && !understood; ++k)
                if (parts.key == keys[k].name &&
                    keys[k].take(line.substr(parts.value_at, parts.value_size), settings)) {
                    read.line_of[k] = static_cast<int>(number);
                    understood = true;
                }
        if (!understood)
            warnings.push_back(formatted(_("%s:%zu: not understood, kept as it is: %s"),
                                         pc::utf8_of(file).c_str(), number + 1,
                                         shown(line).c_str()));
    }
    return read;
}

std::string edited_settings(const SettingsFile& file, const Settings& settings, Keys chosen) {
    std::vector<std::string> lines = file.lines;
    bool ends_in_newline = file.ends_in_newline;
    if (lines.empty())
        lines = {"# TAVIRO's settings, kept as written but for the values the player changes:",
                 "# scaling = sharp, nearest or integer; fullscreen = yes or no;",
                 "# window = WxH, its size out of full screen; screenshots = the folder that",
                 "# Ctrl+F5 saves into."};
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        if (!chosen[k])
            continue;
        std::string value = keys[k].value(settings);
        if (file.line_of[k] < 0) {
            lines.push_back(std::string(keys[k].name) + " = " + value);
            ends_in_newline = true;
            continue;
        }
        std::string& line = lines[static_cast<std::size_t>(file.line_of[k])];
        Parts parts;
        parts_of(line, parts);
        line.replace(parts.value_at, parts.value_size, value);
    }
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\n");
    if (!ends_in_newline)
        text.pop_back();
    return text;
}

namespace {

// The file resolved when made ready: a link (one's dotfiles) keeps leading to the file written.
struct Prepared {
    pc::FileTarget target;
    std::string text;
    std::string failure; // "taviro: cannot save the settings in FILE: ", for the reason to end
    int error = 0;       // why the target or its folder could not be made ready
};
// One copy can be in use by a signal handler while the other is being filled.
Prepared prepared[2];
std::atomic<const Prepared*> ready = nullptr;

struct Kept {
    SettingsFile file;
    Settings now;
    Keys saved;
    bool opened = false; // the window's first report came
    Settings opened_with;
};
Kept kept;

void prepare(Keys chosen) {
    if (!kept.file.readable || chosen.none()) {
        ready = nullptr;
        return;
    }
    // The copy not in use is filled, then made the one in use.
    Prepared& p = ready.load() == &prepared[0] ? prepared[1] : prepared[0];
    const fs::path& file = kept.file.path;
    std::error_code made;
    fs::create_directories(file.parent_path(), made);
    p.error = made.value();
    if (!p.target.aim(pc::utf8_of(file), pc::Links::followed) && !p.error)
        p.error = errno;
    p.text = edited_settings(kept.file, kept.now, chosen);
    p.failure = formatted(_("taviro: cannot save the settings in %s: "), pc::utf8_of(file).c_str());
    ready = &p;
}

} // namespace

void keep_settings(SettingsFile file, const Settings& started, Keys saved) {
    kept = Kept();
    kept.file = std::move(file);
    kept.now = started;
    kept.saved = saved;
    prepare(saved);
}

void window_reported(const Settings& now) {
    if (!kept.opened) {
        kept.opened = true;
        kept.opened_with = now;
    }
    kept.now = now;
    Keys changed = kept.saved;
    if (now.fullscreen != kept.opened_with.fullscreen)
        changed |= keys_of({Key::fullscreen});
    if (now.width != kept.opened_with.width || now.height != kept.opened_with.height)
        changed |= keys_of({Key::window});
    prepare(changed);
}

void write_kept_settings() {
    // Each player writes through a temporary of its own, so two ending together never mix texts.
    const Prepared* p = ready.exchange(nullptr);
    if (!p)
        return;
    int error = p->error;
    if (!error && !pc::write_whole_file(p->target, p->text.data(), p->text.size()))
        error = errno;
    if (!error)
        return;
    // One write, so that the line stays whole beside another program's.
    char line[pc::whole_file_path_max + 256];
    const char* reason = pc::failure_reason(error);
    std::size_t size = 0;
    for (const char* part : {p->failure.c_str(), reason, "\n"})
        for (; *part && size < sizeof line; ++part)
            line[size++] = *part;
    ssize_t written = write(STDERR_FILENO, line, size);
    (void)written; // nowhere left to say that this failed too
}

} // namespace taviro
