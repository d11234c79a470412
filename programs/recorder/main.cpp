// taviro-record: plays the intro on the headless display, pressing a key by itself at each
// wait, and writes what a viewer would have seen: the screen at each wait as a PNG and, when
// asked, the whole run as an animated GIF and as a video.

#include "arguments.h"
#include "clock.h"
#include "command_line.h"
#include "datadir.h"
#include "gif_recording.h"
#include "headless.h"
#include "options.h"
#include "shown_screen_png.h"
#include "system.h"
#include "taviro.h"
#include "translation.h"
#include "utf8_path.h"
#include "video_module.h"
#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A recording and the file it writes, published once the recording is finished.
struct Recorded {
    explicit Recorded(const std::string& path) : path(path) {}
    const std::string path;
    pc::WholeFile file;
    std::unique_ptr<record::Recording> recording;
};

struct Recorder {
    fs::path out; // as the options name them
    long hold = 0;
    int waits = 0;
    displays::ShownScreen shown; // for the pages and every recording
    std::vector<std::unique_ptr<Recorded>> recordings;
    // Pages that are there and written in place (a FIFO, a terminal, /dev/null), by file name,
    // opened before the run.
    std::map<std::string, int> pages_in_place;
};

Recorder recorder;

// Ends the run with the message and status 1, or the status given; a recording cut short is
// removed, as a page that could not be written is.
[[noreturn]] void abandon_run(const std::string& message, int status = 1) {
    for (auto& r : recorder.recordings) {
        if (r->recording)
            r->recording->abandon();
        r->file.discard();
    }
    std::fprintf(stderr, "taviro-record: %s\n", message.c_str());
    std::_Exit(status);
}

// An output that cannot be opened, with errno set. A FIFO that no one reads and a file of a kind
// that cannot be written (a socket, a device) are the user's choice, refused as a bad value is.
[[noreturn]] void cannot_open(const std::string& path) {
    int error = errno;
    std::error_code unused;
    if (error == ENXIO && fs::is_fifo(path, unused))
        abandon_run(taviro::formatted(_("cannot write %s: no one reads this FIFO"), path.c_str()),
                    taviro::usage_error);
    if (error == ENOTSUP)
        abandon_run(taviro::formatted(
                        _("cannot write %s: not a regular file, a FIFO, a terminal or /dev/null"),
                        path.c_str()),
                    taviro::usage_error);
    abandon_run(taviro::formatted(_("cannot write %s: %s"), path.c_str(), std::strerror(error)));
}

// Also on the intro's own fatal exits, which end the program from inside the library: the
// recordings then show the run up to the error, which is where one wants to look.
void finish() {
    std::int64_t end = displays::headless::now_ns();
    for (auto& r : recorder.recordings) {
        bool shown = false;
        try {
            shown = r->recording->finish(end);
        } catch (const std::exception& e) {
            abandon_run(e.what());
        }
        if (!shown)
            r->file.discard();
        else if (!r->file.replace())
            abandon_run(
                taviro::formatted(_("cannot write %s: %s"), r->path.c_str(), std::strerror(errno)));
        std::fprintf(stderr, "taviro-record: %s: %s\n", r->path.c_str(),
                     r->recording->summary().c_str());
    }
    if (recorder.waits > 0)
        std::fprintf(stderr,
                     recorder.waits == 1 ? _("taviro-record: %s: %d page\n")
                                         : _("taviro-record: %s: %d pages\n"),
                     pc::utf8_of(recorder.out).c_str(), recorder.waits);
    std::fprintf(stderr, _("taviro-record: %d key waits, %.2f s\n"), recorder.waits,
                 static_cast<double>(end) / 1e9);
}

[[noreturn]] void bad_usage(const std::string& problem) {
    taviro::Reading bad;
    bad.action = taviro::Reading::bad;
    bad.error = problem;
    std::exit(taviro::answer(record::recorder_command_line, bad));
}

// Written whole, as every recording is: under a temporary name, renamed once written.
void write_page(int wait) {
    char name[32];
    std::snprintf(name, sizeof name, "wait-%02d.png", wait);
    std::string path = pc::utf8_of(recorder.out / name), message;
    auto in_place = recorder.pages_in_place.find(name);
    if (in_place != recorder.pages_in_place.end()) {
        int fd = std::exchange(in_place->second, -1);
        if (!displays::write_screen_png(fd, recorder.shown, &message))
            abandon_run(taviro::formatted(_("cannot write %s: %s"), path.c_str(), message.c_str()));
    } else if (!displays::write_screen_png(path, recorder.shown, &message)) {
        abandon_run(message);
    }
}

bool names_a_page(const fs::path& file) {
    std::string name = pc::utf8_of(file.filename());
    return file.parent_path() == recorder.out && name.size() >= 11 && name.starts_with("wait-") &&
           name.ends_with(".png") && name.find_first_not_of("0123456789", 5) == name.size() - 4;
}

// The path with its links and dots resolved, or as it is when it cannot be.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path : canonical;
}

// An output named relative to a current folder that is gone cannot be told from one in the
// data folder.
void refuse_unresolved(const record::Options& o) {
    for (const auto& [cannot, path] : {std::pair{_("cannot make %s: %s"), pc::utf8_of(o.out)},
                                       {_("cannot write %s: %s"), o.gif},
                                       {_("cannot write %s: %s"), o.video}})
        if (!path.empty() && !fs::path(path).is_absolute()) {
            std::error_code error;
            [[maybe_unused]] fs::path here = fs::current_path(error);
            abandon_run(taviro::formatted(cannot, path.c_str(), error.message().c_str()));
        }
}

// Two outputs that are one file would overwrite each other.
void refuse_one_file_twice(const record::Options& o) {
    auto same = [](const fs::path& a, const fs::path& b) {
        std::error_code error;
        return a == b || fs::equivalent(a, b, error);
    };
    fs::path gif = resolved(pc::path_of(o.gif)), video = resolved(pc::path_of(o.video));
    recorder.out = resolved(recorder.out);
    if (!o.gif.empty() && !o.video.empty() && same(gif, video))
        bad_usage(taviro::formatted(_("--gif and --video name one file: %s"), o.video.c_str()));
    for (const auto& [option, file] : {std::pair{"--gif", gif}, {"--video", video}})
        if (!file.empty() && (same(file, recorder.out) || names_a_page(file)))
            bad_usage(taviro::formatted(_("%s: %s is one of the pages of --out"), option,
                                        pc::utf8_of(file).c_str()));
}

// Before the run, so that a page that cannot be written where it is ends the run before
// anything is recorded, and a FIFO's reader is there when its page comes. A folder under a
// page's name fails when the page is written, as any page that cannot be.
void open_pages_in_place() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(recorder.out, error)) {
        if (!names_a_page(entry.path()) || entry.is_regular_file(error) ||
            entry.is_directory(error) || !entry.exists(error))
            continue;
        pc::WholeFile file;
        int fd = file.open(pc::utf8_of(entry.path()));
        if (fd < 0)
            cannot_open(pc::utf8_of(entry.path()));
        recorder.pages_in_place[pc::utf8_of(entry.path().filename())] = fd;
    }
}

template <class Start> void start(const std::string& path, Start begin) {
    Recorded& r = *recorder.recordings.emplace_back(std::make_unique<Recorded>(path));
    record::Output output{path, r.file.open(path), {}};
    if (output.fd < 0)
        cannot_open(path);
    output.writing = r.file.writing();
    try {
        r.recording = begin(output);
    } catch (const std::exception& e) {
        abandon_run(e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    taviro::start_translation();
    taviro::Arguments arguments(argc, argv);
    record::Options options = record::parse_options(arguments.count(), arguments.values());
    if (options.action != record::Options::play)
        return taviro::answer(record::recorder_command_line, options);
    recorder.out = options.out;
    recorder.hold = options.hold;
    refuse_unresolved(options);
    refuse_one_file_twice(options);
    const record::VideoModule* video = nullptr;
    if (std::string problem;
        !options.video.empty() && !(video = record::load_video_module(problem)))
        abandon_run(problem);
    record::end_interrupted_runs_cleanly();
    // Before the pages' folder is made, so that a data folder that cannot be used makes none.
    if (!taviro::enter_data_dir(
            taviro::data_dir(options.data.empty() ? nullptr : options.data.c_str()),
            "taviro-record"))
        return 1;
    open_pages_in_place();
    if (!options.gif.empty())
        start(options.gif, std::make_unique<record::GifRecording, const record::Output&>);
    if (!options.video.empty())
        start(options.video, video->start);
    std::error_code error;
    fs::create_directories(recorder.out, error);
    if (error)
        abandon_run(taviro::formatted(_("cannot make %s: %s"), pc::utf8_of(recorder.out).c_str(),
                                      error.message().c_str()));
    if (!recorder.recordings.empty())
        displays::headless::on_frame([](const displays::headless::Frame& f) {
            recorder.shown.update();
            try {
                for (auto& r : recorder.recordings)
                    r->recording->frame(f.number, recorder.shown);
            } catch (const std::exception& e) {
                abandon_run(e.what());
            }
        });
    // The screen a viewer sees for the whole wait: memory and DAC as they are when it begins.
    displays::headless::on_key_wait([] {
        recorder.shown.update();
        write_page(++recorder.waits);
        return displays::headless::KeyPress{recorder.hold, {13}};
    });
    std::atexit(finish);
    return taviro::main();
}
