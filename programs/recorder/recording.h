// A recording of the whole run, fed the screen as shown at every display frame. A write that
// fails throws std::runtime_error naming the file; the recorder then abandons every recording.
#pragma once

#include "shown_screen.h"

#include <cstdint>
#include <string>

namespace record {

// A file written under a temporary name in its own folder and renamed once whole, so that its
// name never shows a file half-written. Kept in a table that a signal handler can walk.
class PartialFile {
  public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() { discard(); }
    // Creates the temporary file, readable and writable as the umask allows, and returns its
    // descriptor, or -1 with errno set. A name that is already something other than a regular
    // file (a device such as /dev/null) is opened as it is, written straight and never removed.
    int create(const std::string& path);
    // The name the file is written under until it is committed.
    const std::string& writing() const { return writing_; }
    // Gives the file its name; false with errno set when it cannot.
    bool commit();
    // Removes the unfinished file.
    void discard();

  private:
    std::string path_, writing_;
    int slot_ = -1; // in the table, while there is a temporary file to remove
};

// Removes every unfinished file; safe in a signal handler.
void remove_partial_files();

class Recording {
  public:
    explicit Recording(const std::string& path) : path_(path) {}
    virtual ~Recording() = default;
    // The screen as shown when display frame `number` begins: one record, which the recorder
    // takes once for all its recordings.
    virtual void frame(std::int64_t number, const displays::ShownScreen& screen) = 0;
    // Completes the file, the last screen lasting until end_ns on the display's clock. A run in
    // which nothing was shown leaves no file.
    virtual void finish(std::int64_t end_ns) = 0;
    // Closes and removes the unfinished file.
    virtual void abandon() = 0;
    // What was written, for the recorder's report: "709 frames, 27.47 s".
    std::string summary() const;

  protected:
    [[noreturn]] void fail(const std::string& reason) const;
    // The file's descriptor, written under a temporary name until keep_file().
    int create_file();
    void keep_file();
    void remove_file() { file_.discard(); }

    const std::string path_;
    PartialFile file_;
    long frames_ = 0;
    double seconds_ = 0; // written so far
};

} // namespace record
