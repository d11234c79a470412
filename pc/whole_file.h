// Files written whole: under a temporary name beside the target, published only once complete,
// so that no one ever sees a file half-written under its name. The temporary's name is of a
// fixed length and holds the process id, so that any target name works and no two processes
// share one. What a signal handler needs is kept in fixed buffers.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

inline constexpr std::size_t whole_file_path_max = 4096;

// What becomes of a target that is a symbolic link.
enum class Links {
    replaced, // the link itself, by the new file
    followed, // the file it leads to, the link kept
};

// A target worked out ahead, so that writing it needs nothing more than open, write, close and
// rename: what a signal handler may do.
class FileTarget {
  public:
    // False with errno set (ENAMETOOLONG, ELOOP) when the name or a link's cannot be taken.
    bool aim(const std::string& path, Links links);
    const char* path() const { return path_; }

  private:
    friend class WholeFile;
    char path_[whole_file_path_max] = "";
    std::size_t folder_size_ = 0; // the folder part of path_, with its slash
    bool in_place_ = false;       // an existing file that is no regular file
};

class WholeFile {
  public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile() { discard(); }

    // Creates the temporary beside the target, as a new file that the umask gives its mode, and
    // returns its descriptor (the caller's to close), or -1 with errno set. A target that exists
    // and is a FIFO, a terminal, /dev/null or /dev/full is opened as it is, written straight and
    // never removed; a FIFO that no one reads fails with ENXIO rather than wait. Any other target
    // that is no regular file fails: a folder with EISDIR, a socket or another device with ENOTSUP.
    // Async-signal-safe.
    int open(const FileTarget& target);
    // The same for a target aimed here.
    int open(const std::string& path, Links links = Links::replaced);
    // A temporary in folder, for publish_numbered.
    int open_in(const std::string& folder);

    // The name written under until the file is published.
    const char* writing() const { return writing_; }
    // Renames the file over its target; false with errno set. Async-signal-safe.
    bool replace();
    // Gives the file the first free name FOLDER/PREFIX-0001EXTENSION to PREFIX-9999EXTENSION
    // into published, replacing nothing and following no link; false with errno set, EEXIST
    // when every number is taken.
    bool publish_numbered(const std::string& prefix, const std::string& extension,
                          std::string& published);
    // Removes the unfinished file. Async-signal-safe.
    void discard();

  private:
    FileTarget target_;
    char writing_[whole_file_path_max] = "";
    int slot_ = -1; // in the table of unfinished files, while there is a temporary to remove
};

// Writes size bytes as the whole of the target's file, replacing it; false with errno set.
// Async-signal-safe.
bool write_whole_file(const FileTarget& target, const char* data, std::size_t size);

// Removes every unfinished file of the process; async-signal-safe.
void discard_unfinished_files();

// The reason an errno value gives, in English, also from a signal handler.
const char* failure_reason(int error);

} // namespace pc
