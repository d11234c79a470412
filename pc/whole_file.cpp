// Files written whole: a temporary made new beside the target, moved over it or to a free
// number, and a table of the temporaries that a signal handler empties.

#include "whole_file.h"
#include "whole_file_system.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

namespace sys = whole_file_system;

// ".taviro-" PID "-" COUNTER ".tmp", both in eight hex digits.
constexpr char name_start[] = ".taviro-", name_end[] = ".tmp";
constexpr std::size_t name_size = sizeof name_start - 1 + 8 + 1 + 8 + sizeof name_end - 1;
// Past that many names taken by files of an earlier process of the same id, it gives up.
constexpr int names_tried = 1000;

// A slot is claimed before its path is written and shown to the signal handler only once the
// file exists, so that the handler never removes a file the process did not make.
enum SlotState { slot_free, slot_claimed, slot_written };
struct Slot {
    std::atomic<int> state = slot_free;
    char path[whole_file_path_max];
};
static_assert(std::atomic<int>::is_always_lock_free);
// Pages, a GIF, a video, a screenshot and the settings at most at once.
Slot slots[16];
std::atomic<unsigned> names_made = 0;

char* put_hex(char* at, unsigned value) {
    for (int shift = 28; shift >= 0; shift -= 4)
        *at++ = "0123456789abcdef"[(value >> shift) & 15];
    return at;
}

char* put(char* at, const char* text, std::size_t size) {
    std::memcpy(at, text, size);
    return at + size;
}

bool take_path(char (&into)[whole_file_path_max], std::size_t& folder_size,
               const std::string& path) {
    std::size_t slash = path.size();
    while (slash > 0 && !sys::separates(path[slash - 1]))
        --slash;
    folder_size = slash;
    if (path.size() >= sizeof into || folder_size + name_size >= sizeof into) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(into, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

bool FileTarget::aim(const std::string& path, Links links) {
    std::string target = path;
    if (links == Links::followed && !sys::resolve_links(target))
        return false;
    if (!take_path(path_, folder_size_, target))
        return false;
    in_place_ = sys::written_in_place(path_);
    return true;
}

int WholeFile::open(const FileTarget& target) {
    discard();
    target_ = target;
    if (target_.in_place_) {
        std::memcpy(writing_, target_.path_, sizeof writing_);
        return sys::open_in_place(writing_);
    }
    for (slot_ = 0; slot_ < int(std::size(slots)); ++slot_) {
        int free = slot_free;
        if (slots[slot_].state.compare_exchange_strong(free, slot_claimed))
            break;
    }
    if (slot_ == int(std::size(slots))) {
        slot_ = -1;
        errno = EMFILE;
        return -1;
    }
    Slot& slot = slots[slot_];
    char* name = put(writing_, target_.path_, target_.folder_size_);
    for (int tries = 0; tries < names_tried; ++tries) {
        char* at = put(name, name_start, sizeof name_start - 1);
        at = put_hex(at, sys::process_id());
        *at++ = '-';
        at = put_hex(at, names_made++);
        *put(at, name_end, sizeof name_end) = '\0';
        std::memcpy(slot.path, writing_, target_.folder_size_ + name_size + 1);
        // A name already there, even a link, is skipped rather than written into.
        int fd = sys::create_new(writing_);
        if (fd >= 0) {
            slot.state = slot_written;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    int error = errno;
    slot.state = slot_free;
    slot_ = -1;
    errno = error;
    return -1;
}

int WholeFile::open(const std::string& path, Links links) {
    FileTarget target;
    return target.aim(path, links) ? open(target) : -1;
}

int WholeFile::open_in(const std::string& folder) {
    FileTarget target;
    if (!take_path(target.path_, target.folder_size_,
                   !folder.empty() && sys::separates(folder.back()) ? folder : folder + "/"))
        return -1;
    return open(target);
}

bool WholeFile::replace() {
    if (slot_ < 0)
        return true;
    if (!sys::move_over(writing_, target_.path_))
        return false;
    slots[slot_].state = slot_free;
    slot_ = -1;
    return true;
}

bool WholeFile::publish_numbered(const std::string& prefix, const std::string& extension,
                                 std::string& published) {
    if (slot_ < 0) {
        errno = EBADF;
        return false;
    }
    std::string folder(target_.path_, target_.folder_size_);
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "-%04d", n);
        std::string name = folder + prefix + number + extension;
        if (sys::move_to_new(writing_, name.c_str())) {
            slots[slot_].state = slot_free;
            slot_ = -1;
            published = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void WholeFile::discard() {
    if (slot_ < 0)
        return;
    int error = errno;
    sys::remove(writing_);
    slots[slot_].state = slot_free;
    slot_ = -1;
    errno = error;
}

bool write_whole_file(const FileTarget& target, const char* data, std::size_t size) {
    WholeFile file;
    int fd = file.open(target);
    if (fd < 0)
        return false;
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            int error = written < 0 ? errno : EIO;
            close(fd);
            errno = error;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return close(fd) == 0 && file.replace();
}

void discard_unfinished_files() {
    for (Slot& slot : slots)
        if (slot.state == slot_written)
            sys::remove(slot.path);
}

} // namespace pc
