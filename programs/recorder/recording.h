// A recording of the whole run, fed the screen as shown at every display frame. A write that
// fails throws std::runtime_error naming the file; the recorder then abandons every recording.
#pragma once

#include "shown_screen.h"

#include <cstdint>
#include <string>

namespace record {

class Recording {
  public:
    explicit Recording(const std::string& path) : path_(path) {}
    virtual ~Recording() = default;
    // The screen as shown when display frame `number` begins: one record, which the recorder
    // takes once for all its recordings.
    virtual void frame(std::int64_t number, const pc::ShownScreen& screen) = 0;
    // Completes the file, the last screen lasting until end_ns on the display's clock. A run in
    // which nothing was shown leaves no file.
    virtual void finish(std::int64_t end_ns) = 0;
    // Closes and removes the unfinished file.
    virtual void abandon() = 0;
    // What was written, for the recorder's report: "709 frames, 27.47 s".
    std::string summary() const;

  protected:
    [[noreturn]] void fail(const std::string& reason) const;
    // Once the file is open: only a file of our own may be removed, never a device such as
    // /dev/full.
    void note_file_made();
    void keep_file() { may_remove_ = false; }
    void remove_file();

    const std::string path_;
    long frames_ = 0;
    double seconds_ = 0; // written so far
  private:
    bool may_remove_ = false;
};

} // namespace record
