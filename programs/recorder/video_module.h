// The video recording as the recorder sees it: a module loaded for --video alone, so that a run
// without a video loads none of FFmpeg's libraries.
#pragma once

#include "recording.h"

#include <memory>
#include <string>

namespace record {

struct VideoModule {
    // Begins the video in the file the recorder opened, in the format its name asks for
    // (video_formats.h: ".mp4" H.264, ".webm" VP9, ".mkv" lossless RGB), or throws
    // std::runtime_error naming it.
    std::unique_ptr<Recording> (*start)(const Output& output);
};

} // namespace record

// What the recorder looks up in the module.
extern "C" const record::VideoModule taviro_video_module;
