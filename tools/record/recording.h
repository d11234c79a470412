// A recording of the whole run, fed every frame the display shows. A write that fails throws
// std::runtime_error naming the file; the recorder then abandons every recording.
#pragma once

#include "headless.h"

#include <cstdint>
#include <string>

namespace record {

class Recording {
  public:
    virtual ~Recording() = default;
    virtual void frame(const pc::headless::Frame& f) = 0;
    // Completes the file, the last look lasting until end_ns on the display's clock. A run in
    // which nothing was shown leaves no file.
    virtual void finish(std::int64_t end_ns) = 0;
    // Closes and removes the unfinished file.
    virtual void abandon() = 0;
    // What was written, for the recorder's report: "709 frames, 27.47 s".
    virtual std::string summary() const = 0;
};

} // namespace record
