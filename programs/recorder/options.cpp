#include "options.h"

#include "translation.h"
#include "utf8_path.h"
#include "video_formats.h"

namespace record {
namespace {

namespace fs = std::filesystem;

// The longest hold: eleven waits of it still fit the timestamps of every video format. The help
// names it as it is, so that the message catalogues hold the text the usage shows.
constexpr long longest_hold = 400000;

// Every reading of the recorder's table is into its Options.
Options& options(taviro::Reading& read) {
    return static_cast<Options&>(read);
}

// The path from the folder the recorder was started in; as it is when that folder is gone, for
// the recorder to refuse.
fs::path from_start(const fs::path& path) {
    std::error_code error;
    fs::path from_here = fs::absolute(path, error);
    return error ? path : from_here;
}

// Output paths are taken from the folder the recorder was started in.
std::string take_output(std::string& file, std::string_view value) {
    std::error_code error;
    if (value.empty())
        return _("the file name is empty");
    if (value.back() == '/' || fs::is_directory(pc::path_of(value), error))
        return taviro::formatted(_("%s is a folder"), std::string(value).c_str());
    file = pc::utf8_of(from_start(pc::path_of(value)));
    return {};
}

const taviro::OptionEntry entries[] = {
    {"out", 0, "DIR", N_("the screen at each key wait, as DIR/wait-01.png, ... (default capture)"),
     [](taviro::Reading& read, std::string_view value) -> std::string {
         std::error_code error;
         if (value.empty())
             return _("the folder name is empty");
         if (fs::exists(pc::path_of(value), error) && !fs::is_directory(pc::path_of(value), error))
             return taviro::formatted(_("%s is not a folder"), std::string(value).c_str());
         options(read).out = pc::path_of(value);
         return {};
     }},
    {"gif", 0, "FILE", N_("the whole run as an animated GIF"),
     [](taviro::Reading& read, std::string_view value) {
         return take_output(options(read).gif, value);
     }},
    {"video", 0, "FILE",
     N_("the whole run as a video at 960 x 720: FILE.mp4 (H.264), FILE.webm (VP9) or FILE.mkv "
        "(lossless)"),
     [](taviro::Reading& read, std::string_view value) {
         std::string problem = take_output(options(read).video, value);
         if (problem.empty() && !video_format(value))
             problem = taviro::formatted(_("%s is not a .mp4, .webm or .mkv file"),
                                         std::string(value).c_str());
         return problem;
     }},
    {"hold", 0, "FRAMES",
     N_("display frames that pass before each key is pressed, 0 to 400000 (default 105, 1.5 s)"),
     [](taviro::Reading& read, std::string_view value) -> std::string {
         std::optional<long> hold = taviro::digits_number(value, longest_hold);
         if (!hold)
             return taviro::formatted(_("%s is not a number of frames from 0 to %ld"),
                                      std::string(value).c_str(), longest_hold);
         options(read).hold = *hold;
         return {};
     }},
};

} // namespace

const taviro::CommandLine recorder_command_line = {
    .program = "taviro-record",
    .options = entries,
    .summary = N_("Plays the intro on a display of its own, pressing a key at each wait, and "
                  "writes what was seen."),
    .closing = "",
};

Options parse_options(int argc, const char* const* argv) {
    Options o;
    taviro::read_command_line(recorder_command_line, argc, argv, o);
    o.out = from_start(o.out);
    return o;
}

} // namespace record
