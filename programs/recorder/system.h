// What the recorder does differently on each system: its video module, and how an interrupted
// run ends.
#pragma once

#include "video_module.h"

#include <string>

namespace record {

// The video module, or nullptr with the reason in problem.
const VideoModule* load_video_module(std::string& problem);

// From now on an interrupted run (Ctrl+C, the terminal or console closed, a termination) leaves
// what was complete and nothing begun, and then ends as the system expects such a run to end.
void end_interrupted_runs_cleanly();

} // namespace record
