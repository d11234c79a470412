// taviro-record: plays the intro on the headless display, pressing a key by itself at each
// wait, and writes what a viewer would have seen: the screen at each wait as a PNG and, when
// asked, the whole run as an animated GIF and as a video.

#include "clock.h"
#include "command_line.h"
#include "datadir.h"
#include "gif_recording.h"
#include "headless.h"
#include "shown_screen_png.h"
#include "taviro.h"
#include "video_module.h"
#include "whole_file.h"

#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The longest hold: eleven waits of it still fit the timestamps of every video format.
#define LONGEST_HOLD 400000
#define AS_TEXT(number) #number
#define NUMBER_TEXT(number) AS_TEXT(number)
#define LONGEST_HOLD_TEXT NUMBER_TEXT(LONGEST_HOLD)

// The command line, read and shown through its table (command_line.h).
constexpr taviro::OptionEntry option_table[] = {
    {"out", 0, "DIR", "the screen at each key wait, as DIR/wait-01.png, ... (default capture)"},
    {"gif", 0, "FILE", "the whole run as an animated GIF"},
    {"video", 0, "FILE",
     "the whole run as a video at 960 x 720: FILE.mp4 (H.264), FILE.webm (VP9)\n"
     "or FILE.mkv (lossless)"},
    {"hold", 0, "FRAMES",
     "display frames that pass before each key is pressed, 0 to " LONGEST_HOLD_TEXT "\n"
     "(default 105, 1.5 s)"},
    {"data", 0, "DIR",
     "the folder of the data files (default: the current one when it holds\n"
     "them, else the one installed with the program)"},
    {"help", 'h', nullptr, "print this summary and exit"},
    {"version", 'V', nullptr, "print the version and exit"},
};

const taviro::CommandLine command_line = {
    .program = "taviro-record",
    .options = option_table,
    .summary = "       taviro-record -h|--help\n       taviro-record -V|--version\n"
               "Plays the intro on a display of its own, pressing a key at each wait, and writes "
               "what\nwas seen.\n",
    .closing = "",
    .synopsis_indent = 0,
    .long_column = 6,
    .option_apart_from_argument = false,
};

// A recording and the file it writes, published once the recording is finished.
struct Recorded {
    explicit Recorded(const std::string& path) : path(path) {}
    const std::string path;
    pc::WholeFile file;
    std::unique_ptr<record::Recording> recording;
};

struct Recorder {
    fs::path out = "capture";
    long hold = 105;
    int waits = 0;
    displays::ShownScreen shown; // for the pages and every recording
    std::vector<std::unique_ptr<Recorded>> recordings;
};

Recorder recorder;

// A recording cut short is removed, as a page that could not be written is.
[[noreturn]] void fail(const std::string& message) {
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
            fail(e.what());
        }
        if (!shown)
            r->file.discard();
        else if (!r->file.replace())
            fail("cannot write " + r->path + ": " + std::strerror(errno));
        std::fprintf(stderr, "taviro-record: %s: %s\n", r->path.c_str(),
                     r->recording->summary().c_str());
    }
    std::fprintf(stderr, "taviro-record: %d key waits, %.2f s\n", recorder.waits,
                 static_cast<double>(end) / 1e9);
}

[[noreturn]] void bad_usage(const std::string& problem) {
    std::exit(taviro::answer(command_line, {taviro::Reading::bad, problem}));
}

struct Options {
    std::string gif, video, data;
    const record::VideoModule* video_module = nullptr;
};

// From beside the recorder: in the build tree, else where an install puts it.
const record::VideoModule* load_video_module() {
    std::error_code error;
    fs::path bin = fs::read_symlink("/proc/self/exe", error).parent_path();
    fs::path installed = (bin / VIDEO_MODULE_FROM_BIN / VIDEO_MODULE).lexically_normal();
    for (const fs::path& module : {bin / VIDEO_MODULE, installed}) {
        if (!fs::exists(module, error))
            continue;
        void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = loaded ? dlsym(loaded, "taviro_video_module") : nullptr;
        if (!entry)
            fail("cannot record a video: " + std::string(dlerror()));
        return static_cast<const record::VideoModule*>(entry);
    }
    fail("cannot record a video: " + installed.string() + " is missing");
}

// Output paths are taken from the folder the recorder was started in.
std::string take_output(std::string& file, const std::string& option, const std::string& value) {
    std::error_code error;
    if (value.empty())
        return option + ": the file name is empty";
    if (value.back() == '/' || fs::is_directory(value, error))
        return option + ": " + value + " is a folder";
    file = fs::absolute(value);
    return {};
}

// Takes the value of the option of that long name; what is wrong with it, else nothing.
std::string take(Options& o, std::string_view name, const std::string& value) {
    std::error_code error;
    if (name == "out") {
        if (value.empty())
            return "--out: the folder name is empty";
        if (fs::exists(value, error) && !fs::is_directory(value, error))
            return "--out: " + value + " is not a folder";
        recorder.out = value;
    } else if (name == "gif") {
        return take_output(o.gif, "--gif", value);
    } else if (name == "video") {
        if (std::string problem = take_output(o.video, "--video", value); !problem.empty())
            return problem;
        if (!o.video_module)
            o.video_module = load_video_module();
        if (!o.video_module->format_known(value))
            return "--video: " + value + " is not a .mp4, .webm or .mkv file";
    } else if (name == "hold") {
        char* end = nullptr;
        errno = 0;
        recorder.hold = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || errno || recorder.hold < 0 || recorder.hold > LONGEST_HOLD)
            return "--hold: " + value + " is not a number of frames from 0 to " LONGEST_HOLD_TEXT;
    } else {
        if (value.empty() || !fs::is_directory(value, error))
            return "--data: " + value + " is not a folder";
        o.data = value;
    }
    return {};
}

Options parse(int argc, char** argv) {
    Options o;
    taviro::Reading reading = taviro::read_command_line(
        command_line, argc, argv,
        [&o](std::string_view name, const char* value) { return take(o, name, value); });
    if (reading.action != taviro::Reading::play)
        std::exit(taviro::answer(command_line, reading));
    recorder.out = fs::absolute(recorder.out);
    return o;
}

// Written whole, as every recording is: under a temporary name, renamed once written.
void write_page(int wait) {
    char name[32];
    std::snprintf(name, sizeof name, "wait-%02d.png", wait);
    std::string path = recorder.out / name, message;
    if (!displays::write_screen_png(path, recorder.shown, &message))
        fail(message);
}

// An interrupted run leaves what was complete and nothing begun; it then ends by the signal,
// as a shell expects of it.
void end_by_signal(int signal) {
    pc::discard_unfinished_files();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void catch_signals() {
    struct sigaction action {};
    action.sa_handler = end_by_signal;
    sigfillset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Past a size limit a write fails instead, and its message names the file.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool names_a_page(const fs::path& file) {
    std::string name = file.filename();
    return file.parent_path() == recorder.out && name.size() >= 11 && name.starts_with("wait-") &&
           name.ends_with(".png") && name.find_first_not_of("0123456789", 5) == name.size() - 4;
}

// Two outputs that are one file would overwrite each other.
void refuse_one_file_twice(const Options& o) {
    auto same = [](const fs::path& a, const fs::path& b) {
        std::error_code error;
        return a == b || fs::equivalent(a, b, error);
    };
    std::error_code error;
    fs::path gif = fs::weakly_canonical(o.gif, error), video = fs::weakly_canonical(o.video, error);
    recorder.out = fs::weakly_canonical(recorder.out, error);
    if (!o.gif.empty() && !o.video.empty() && same(gif, video))
        bad_usage("--gif and --video name one file: " + o.video);
    for (const auto& [option, file] : {std::pair{"--gif", gif}, {"--video", video}})
        if (!file.empty() && (same(file, recorder.out) || names_a_page(file)))
            bad_usage(std::string(option) + ": " + file.string() + " is one of the pages of --out");
}

template <class Start> void start(const std::string& path, Start begin) {
    Recorded& r = *recorder.recordings.emplace_back(std::make_unique<Recorded>(path));
    record::Output output{path, r.file.open(path), {}};
    if (output.fd < 0)
        fail("cannot write " + path + ": " + std::strerror(errno));
    output.writing = r.file.writing();
    try {
        r.recording = begin(output);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    refuse_one_file_twice(options);
    catch_signals();
    std::error_code error;
    fs::create_directories(recorder.out, error);
    if (error)
        fail("cannot make " + recorder.out.string() + ": " + error.message());
    if (!taviro::enter_data_dir(
            taviro::data_dir(options.data.empty() ? nullptr : options.data.c_str()),
            "taviro-record"))
        return 1;
    if (!options.gif.empty())
        start(options.gif, std::make_unique<record::GifRecording, const record::Output&>);
    if (!options.video.empty())
        start(options.video, options.video_module->start);
    if (!recorder.recordings.empty())
        displays::headless::on_frame([](const displays::headless::Frame& f) {
            recorder.shown.update();
            try {
                for (auto& r : recorder.recordings)
                    r->recording->frame(f.number, recorder.shown);
            } catch (const std::exception& e) {
                fail(e.what());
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
