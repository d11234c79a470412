/*
 * Writes each output under a temporary name and renames it into place when complete. PartialFile
 * claims a slot in a fixed table on create() and gives it up on commit() or discard(), so
 * remove_partial_files() can unlink whatever is still listed. Recording wraps these calls and
 * turns their errno into an exception.
 */
#include "recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace record {
namespace {

// The temporary files being written: pages, a GIF and a video at most at once.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[4096];
};
Slot slots[8];

// The mask can only be read by setting it, so it is put back at once; a umask of 022 gives 0644.
mode_t file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

int PartialFile::create(const std::string& path) {
    discard();
    path_ = writing_ = path;
    struct stat status {};
    // slot_ stays -1 here, which makes commit() succeed without a rename and discard() do nothing.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return open(path.c_str(), O_WRONLY | O_TRUNC);
    std::filesystem::path name(path);
    // "out/run.mp4" becomes "out/.run.mp4.XXXXXX", whose X's mkstemp() replaces; staying in one
    // folder lets rename() work without copying.
    writing_ = (name.parent_path() / ("." + name.filename().string() + ".XXXXXX")).string();
    for (slot_ = 0; slot_ < int(std::size(slots)) && slots[slot_].used; ++slot_) {
    }
    if (slot_ == int(std::size(slots)) || writing_.size() >= sizeof slots[0].path) {
        slot_ = -1;
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = mkstemp(writing_.data());
    if (fd < 0) {
        slot_ = -1;
        return -1;
    }
    // The path is stored before the flag, because the signal handler reads a slot's path once used
    // is set.
    std::memcpy(slots[slot_].path, writing_.c_str(), writing_.size() + 1);
    slots[slot_].used = 1;
    static const mode_t mode = file_mode();
    // mkstemp() creates the file for its owner alone.
    fchmod(fd, mode);
    return fd;
}

bool PartialFile::commit() {
    if (slot_ < 0)
        return true;
    if (rename(writing_.c_str(), path_.c_str()) != 0)
        return false;
    // Released only after the rename: if that fails, discard() can still remove the temporary
    // file.
    slots[slot_].used = 0;
    slot_ = -1;
    return true;
}

void PartialFile::discard() {
    if (slot_ < 0)
        return;
    unlink(writing_.c_str());
    slots[slot_].used = 0;
    slot_ = -1;
}

void remove_partial_files() {
    for (Slot& slot : slots)
        if (slot.used)
            unlink(slot.path);
}

std::string Recording::summary() const {
    char text[64];
    std::snprintf(text, sizeof text, "%ld frames, %.2f s", frames_, seconds_);
    return text;
}

void Recording::fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

int Recording::create_file() {
    int fd = file_.create(path_);
    if (fd < 0)
        fail(std::strerror(errno));
    return fd;
}

void Recording::keep_file() {
    if (!file_.commit())
        fail(std::strerror(errno));
}

} // namespace record
