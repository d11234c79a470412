// Debian builds no FFmpeg for Windows: this recorder writes pages and GIFs alone. Ctrl+C,
// Ctrl+Break and the console closed end a run through the console's handler.

#include "system.h"

#include "command_line.h"
#include "whole_file.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace record {
namespace {

// On a thread of Windows' own; the process then ends as Ctrl+C ends a console program.
BOOL WINAPI end_on_console_event(DWORD) {
    pc::discard_unfinished_files();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

// The option is the recorder's on every system, so asking for it is a usage error here.
const VideoModule* load_video_module(std::string&) {
    std::fprintf(stderr, "taviro-record: --video: this build records pages and GIFs only\n");
    std::exit(taviro::usage_error);
}

void end_interrupted_runs_cleanly() {
    SetConsoleCtrlHandler(end_on_console_event, TRUE);
}

} // namespace record
