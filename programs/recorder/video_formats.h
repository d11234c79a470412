// The videos the recorder writes, by the file name's ending: known to the recorder itself, so
// that a name is checked while the command line is read, without loading the video module.
#pragma once

#include "utf8_path.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace record {

enum class VideoFormat { mp4, webm, mkv };

// The format of a file named ".mp4", ".webm" or ".mkv", in any case; none for another name.
inline std::optional<VideoFormat> video_format(std::string_view path) {
    std::string ending = pc::utf8_of(pc::path_of(path).extension());
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (auto [name, format] : {std::pair{".mp4", VideoFormat::mp4},
                                {".webm", VideoFormat::webm},
                                {".mkv", VideoFormat::mkv}})
        if (ending == name)
            return format;
    return std::nullopt;
}

} // namespace record
