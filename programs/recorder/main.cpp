// taviro-record: plays the intro on the headless display, pressing a key by itself at each
// wait, and writes what a viewer would have seen: the screen at each wait as a PNG and, when
// asked, the whole run as an animated GIF and as a video.

#include "clock.h"
#include "datadir.h"
#include "gif_recording.h"
#include "headless.h"
#include "screenshot.h"
#include "taviro.h"
#include "video_recording.h"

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

constexpr const char* usage =
    "usage: taviro-record [--out DIR] [--gif FILE] [--video FILE] [--hold FRAMES] [--data DIR]\n"
    "                     [--help] [--version]\n"
    "Plays the intro on a display of its own, pressing a key at each wait, and writes what was\n"
    "seen.\n"
    "  --out DIR      the screen at each key wait, as DIR/wait-01.png, ... (default capture)\n"
    "  --gif FILE     the whole run as an animated GIF\n"
    "  --video FILE   the whole run as a video at 960 x 720: FILE.mp4 (H.264), FILE.webm (VP9)\n"
    "                 or FILE.mkv (lossless)\n"
    "  --hold FRAMES  display frames that pass before each key is pressed (default 105, 1.5 s)\n"
    "  --data DIR     the folder of the data files (default: the current one when it holds\n"
    "                 them, else the one installed with the program)\n";

struct Recorder {
    fs::path out = "capture";
    long hold = 105;
    int waits = 0;
    pc::ShownScreen shown; // for the pages and every recording
    std::vector<std::pair<std::string, std::unique_ptr<record::Recording>>> recordings;
};

Recorder recorder;

// A recording cut short is removed, as a page that could not be written is.
[[noreturn]] void fail(const std::string& message) {
    for (auto& [name, recording] : recorder.recordings)
        recording->abandon();
    std::fprintf(stderr, "taviro-record: %s\n", message.c_str());
    std::_Exit(1);
}

// Also on the intro's own fatal exits, which end the program from inside the library: the
// recordings then show the run up to the error, which is where one wants to look.
void finish() {
    std::int64_t end = pc::headless::now_ns();
    for (auto& [name, recording] : recorder.recordings) {
        try {
            recording->finish(end);
        } catch (const std::exception& e) {
            fail(e.what());
        }
        std::fprintf(stderr, "taviro-record: %s: %s\n", name.c_str(), recording->summary().c_str());
    }
    std::fprintf(stderr, "taviro-record: %d key waits, %.2f s\n", recorder.waits,
                 static_cast<double>(end) / 1e9);
}

[[noreturn]] void bad_usage(const std::string& problem) {
    std::fprintf(stderr, "taviro-record: %s\n%s", problem.c_str(), usage);
    std::exit(2);
}

struct Options {
    std::string gif, video, data;
};

// Output paths are taken from the folder the recorder was started in.
fs::path output_file(const std::string& option, const std::string& value) {
    std::error_code error;
    if (value.empty())
        bad_usage(option + ": the file name is empty");
    if (value.back() == '/' || fs::is_directory(value, error))
        bad_usage(option + ": " + value + " is a folder");
    return fs::absolute(value);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (option == "--version") {
            std::puts("taviro-record " TAVIRO_VERSION);
            std::exit(0);
        }
        if (option != "--out" && option != "--gif" && option != "--video" && option != "--hold" &&
            option != "--data")
            bad_usage("unknown option: " + option);
        if (i + 1 == argc)
            bad_usage(option + " needs a value");
        std::string value = argv[++i];
        std::error_code error;
        if (option == "--out") {
            if (value.empty())
                bad_usage("--out: the folder name is empty");
            if (fs::exists(value, error) && !fs::is_directory(value, error))
                bad_usage("--out: " + value + " is not a folder");
            recorder.out = value;
        } else if (option == "--gif") {
            o.gif = output_file(option, value);
        } else if (option == "--video") {
            o.video = output_file(option, value);
            if (!record::video_format_known(value))
                bad_usage("--video: " + value + " is not a .mp4, .webm or .mkv file");
        } else if (option == "--hold") {
            char* end = nullptr;
            errno = 0;
            recorder.hold = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || errno || recorder.hold < 0 || recorder.hold > 1'000'000)
                bad_usage("--hold: " + value + " is not a number of frames from 0 to 1000000");
        } else {
            if (value.empty() || !fs::is_directory(value, error))
                bad_usage("--data: " + value + " is not a folder");
            o.data = value;
        }
    }
    recorder.out = fs::absolute(recorder.out);
    return o;
}

template <class Recording> void start(const std::string& path) {
    try {
        recorder.recordings.emplace_back(path, std::make_unique<Recording>(path));
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    std::error_code error;
    fs::create_directories(recorder.out, error);
    if (error)
        fail("cannot make " + recorder.out.string() + ": " + error.message());
    if (!taviro::enter_data_dir(
            taviro::data_dir(options.data.empty() ? nullptr : options.data.c_str()),
            "taviro-record"))
        return 1;
    if (!options.gif.empty())
        start<record::GifRecording>(options.gif);
    if (!options.video.empty())
        start<record::VideoRecording>(options.video);
    if (!recorder.recordings.empty())
        pc::headless::on_frame([](const pc::headless::Frame& f) {
            recorder.shown.update();
            try {
                for (auto& [name, recording] : recorder.recordings)
                    recording->frame(f.number, recorder.shown);
            } catch (const std::exception& e) {
                fail(e.what());
            }
        });
    // The screen a viewer sees for the whole wait: memory and DAC as they are when it begins.
    pc::headless::on_key_wait([] {
        char name[32];
        std::snprintf(name, sizeof name, "wait-%02d.png", ++recorder.waits);
        std::string message;
        recorder.shown.update();
        if (!pc::write_screen_png(recorder.out / name, recorder.shown, &message))
            fail(message);
        return pc::headless::KeyPress{recorder.hold, {13}};
    });
    std::atexit(finish);
    return taviro::main();
}
