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
#include "utf8_path.h"
#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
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
};

Recorder recorder;

// Ends the run with status 1 and the message; a recording cut short is removed, as a page that
// could not be written is.
[[noreturn]] void abandon_run(const std::string& message) {
    for (auto& r : recorder.recordings) {
        if (r->recording)
            r->recording->abandon();
        r->file.discard();
    }
    std::fprintf(stderr, "taviro-record: %s\n", message.c_str());
    std::_Exit(1);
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
            abandon_run("cannot write " + r->path + ": " + std::strerror(errno));
        std::fprintf(stderr, "taviro-record: %s: %s\n", r->path.c_str(),
                     r->recording->summary().c_str());
    }
    std::fprintf(stderr, "taviro-record: %d key waits, %.2f s\n", recorder.waits,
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
    if (!displays::write_screen_png(path, recorder.shown, &message))
        abandon_run(message);
}

bool names_a_page(const fs::path& file) {
    std::string name = pc::utf8_of(file.filename());
    return file.parent_path() == recorder.out && name.size() >= 11 && name.starts_with("wait-") &&
           name.ends_with(".png") && name.find_first_not_of("0123456789", 5) == name.size() - 4;
}

// Two outputs that are one file would overwrite each other.
void refuse_one_file_twice(const record::Options& o) {
    auto same = [](const fs::path& a, const fs::path& b) {
        std::error_code error;
        return a == b || fs::equivalent(a, b, error);
    };
    std::error_code error;
    fs::path gif = fs::weakly_canonical(pc::path_of(o.gif), error),
             video = fs::weakly_canonical(pc::path_of(o.video), error);
    recorder.out = fs::weakly_canonical(recorder.out, error);
    if (!o.gif.empty() && !o.video.empty() && same(gif, video))
        bad_usage("--gif and --video name one file: " + o.video);
    for (const auto& [option, file] : {std::pair{"--gif", gif}, {"--video", video}})
        if (!file.empty() && (same(file, recorder.out) || names_a_page(file)))
            bad_usage(std::string(option) + ": " + pc::utf8_of(file) +
                      " is one of the pages of --out");
}

template <class Start> void start(const std::string& path, Start begin) {
    Recorded& r = *recorder.recordings.emplace_back(std::make_unique<Recorded>(path));
    record::Output output{path, r.file.open(path), {}};
    if (output.fd < 0)
        abandon_run("cannot write " + path + ": " + std::strerror(errno));
    output.writing = r.file.writing();
    try {
        r.recording = begin(output);
    } catch (const std::exception& e) {
        abandon_run(e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    taviro::Arguments arguments(argc, argv);
    record::Options options = record::parse_options(arguments.count(), arguments.values());
    if (options.action != record::Options::play)
        return taviro::answer(record::recorder_command_line, options);
    recorder.out = options.out;
    recorder.hold = options.hold;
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
    std::error_code error;
    fs::create_directories(recorder.out, error);
    if (error)
        abandon_run("cannot make " + pc::utf8_of(recorder.out) + ": " + error.message());
    if (!options.gif.empty())
        start(options.gif, std::make_unique<record::GifRecording, const record::Output&>);
    if (!options.video.empty())
        start(options.video, video->start);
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
