// The video recording as the recorder sees it: a module loaded for --video alone, so that a run
// without a video loads none of FFmpeg's libraries.
#pragma once

#include "recording.h"

#include <memory>
#include <string>

namespace record {

struct VideoModule {
    // The container follows the file's extension: ".mp4" H.264, ".webm" VP9, ".mkv" lossless
    // RGB. False for any other name.
    bool (*format_known)(const std::string& path);
    // Begins the video in the file the recorder opened, or throws std::runtime_error naming it.
    std::unique_ptr<Recording> (*start)(const Output& output);
};

} // namespace record

// What the recorder looks up in the module.
extern "C" const record::VideoModule taviro_video_module;
