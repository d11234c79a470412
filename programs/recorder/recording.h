// A recording of the whole run, fed the screen as shown at every display frame. A write that
// fails throws std::runtime_error naming the file; the recorder then abandons every recording.
#pragma once

#include "shown_screen.h"

#include <cstdint>
#include <string>

namespace record {

// The file a recording writes: the recorder opens it whole (pc::WholeFile) and publishes or
// discards it, so that its one table of unfinished files covers the video module's file too.
struct Output {
    std::string path;    // as the command line named it, for messages
    int fd = -1;         // open for writing; the recording's to close
    std::string writing; // the name written under until it is published
};

class Recording {
  public:
    explicit Recording(const Output& output) : path_(output.path) {}
    virtual ~Recording() = default;
    // The screen as shown when display frame `number` begins: one record, which the recorder
    // takes once for all its recordings.
    virtual void frame(std::int64_t number, const displays::ShownScreen& screen) = 0;
    // Completes and closes the file, the last screen lasting until end_ns on the display's
    // clock; false when nothing was shown, which leaves no file to keep.
    virtual bool finish(std::int64_t end_ns) = 0;
    // Closes the unfinished file.
    virtual void abandon() = 0;
    // What was written, for the recorder's report: "709 frames, 27.47 s".
    std::string summary() const;

  protected:
    // Throws std::runtime_error: "cannot write PATH: reason".
    [[noreturn]] void cannot_write(const std::string& reason) const;

    const std::string path_;
    long frames_ = 0;
    double seconds_ = 0; // written so far
};

} // namespace record
