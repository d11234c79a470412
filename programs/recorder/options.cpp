#include "options.h"

#include "utf8_path.h"
#include "video_formats.h"

#include <cerrno>
#include <cstdlib>

namespace record {
namespace {

namespace fs = std::filesystem;

// The longest hold: eleven waits of it still fit the timestamps of every video format.
#define LONGEST_HOLD 400000
#define AS_TEXT(number) #number
#define NUMBER_TEXT(number) AS_TEXT(number)
#define LONGEST_HOLD_TEXT NUMBER_TEXT(LONGEST_HOLD)

// Every reading of the recorder's table is into its Options.
Options& options(taviro::Reading& read) {
    return static_cast<Options&>(read);
}

// Output paths are taken from the folder the recorder was started in.
std::string take_output(std::string& file, std::string_view value) {
    std::error_code error;
    if (value.empty())
        return "the file name is empty";
    if (value.back() == '/' || fs::is_directory(pc::path_of(value), error))
        return std::string(value) + " is a folder";
    file = pc::utf8_of(fs::absolute(pc::path_of(value)));
    return {};
}

const taviro::OptionEntry entries[] = {
    {"out", 0, "DIR", "the screen at each key wait, as DIR/wait-01.png, ... (default capture)",
     [](taviro::Reading& read, std::string_view value) -> std::string {
         std::error_code error;
         if (value.empty())
             return "the folder name is empty";
         if (fs::exists(pc::path_of(value), error) && !fs::is_directory(pc::path_of(value), error))
             return std::string(value) + " is not a folder";
         options(read).out = pc::path_of(value);
         return {};
     }},
    {"gif", 0, "FILE", "the whole run as an animated GIF",
     [](taviro::Reading& read, std::string_view value) {
         return take_output(options(read).gif, value);
     }},
    {"video", 0, "FILE",
     "the whole run as a video at 960 x 720: FILE.mp4 (H.264), FILE.webm (VP9) or FILE.mkv "
     "(lossless)",
     [](taviro::Reading& read, std::string_view value) {
         std::string problem = take_output(options(read).video, value);
         if (problem.empty() && !video_format(value))
             problem = std::string(value) + " is not a .mp4, .webm or .mkv file";
         return problem;
     }},
    {"hold", 0, "FRAMES",
     "display frames that pass before each key is pressed, 0 to " LONGEST_HOLD_TEXT
     " (default 105, 1.5 s)",
     [](taviro::Reading& read, std::string_view value) -> std::string {
         const std::string digits(value);
         char* end = nullptr;
         errno = 0;
         long hold = std::strtol(digits.c_str(), &end, 10);
         if (digits.empty() || *end || errno || hold < 0 || hold > LONGEST_HOLD)
             return digits + " is not a number of frames from 0 to " LONGEST_HOLD_TEXT;
         options(read).hold = hold;
         return {};
     }},
};

} // namespace

const taviro::CommandLine recorder_command_line = {
    .program = "taviro-record",
    .options = entries,
    .summary = "Plays the intro on a display of its own, pressing a key at each wait, and "
               "writes what was seen.",
    .closing = "",
};

Options parse_options(int argc, const char* const* argv) {
    Options o;
    taviro::read_command_line(recorder_command_line, argc, argv, o);
    o.out = fs::absolute(o.out);
    return o;
}

} // namespace record
