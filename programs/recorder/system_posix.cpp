// The video module beside the recorder or where an install puts it; signals end a run.

#include "system.h"

#include "executable.h"
#include "translation.h"
#include "whole_file.h"

#include <dlfcn.h>

#include <csignal>
#include <filesystem>

namespace record {
namespace {

namespace fs = std::filesystem;

// Ends the run by the signal after all, as a shell expects of it.
void end_by_signal(int signal) {
    pc::discard_unfinished_files();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

// From beside the recorder: in the build tree, else where an install puts it.
const VideoModule* load_video_module(std::string& problem) {
    std::error_code error;
    fs::path bin = pc::executable_path().parent_path();
    fs::path installed = (bin / VIDEO_MODULE_FROM_BIN / VIDEO_MODULE).lexically_normal();
    for (const fs::path& module : {bin / VIDEO_MODULE, installed}) {
        if (!fs::exists(module, error))
            continue;
        void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = loaded ? dlsym(loaded, "taviro_video_module") : nullptr;
        if (!entry)
            problem = taviro::formatted(_("cannot record a video: %s"), dlerror());
        return static_cast<const VideoModule*>(entry);
    }
    problem = taviro::formatted(_("cannot record a video: %s is missing"), installed.c_str());
    return nullptr;
}

void end_interrupted_runs_cleanly() {
    struct sigaction action {};
    action.sa_handler = end_by_signal;
    sigfillset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Past a size limit, or with no one left to read a FIFO, a write fails instead, and its
    // message names the file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace record
