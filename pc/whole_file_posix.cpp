// The whole-file writer's calls on a POSIX system: O_EXCL, rename(2) and link(2).

#include "whole_file.h"
#include "whole_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::whole_file_system {

bool separates(char c) {
    return c == '/';
}

bool written_in_place(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && !S_ISREG(status.st_mode);
}

bool resolve_links(std::string& path) {
    for (int hops = 0;; ++hops) {
        char to[whole_file_path_max];
        ssize_t size = readlink(path.c_str(), to, sizeof to);
        if (size < 0)
            return true;
        if (hops == 40 || size == sizeof to) {
            errno = hops == 40 ? ELOOP : ENAMETOOLONG;
            return false;
        }
        std::string folder = to[0] == '/' ? "" : path.substr(0, path.rfind('/') + 1);
        path = folder + std::string(to, static_cast<std::size_t>(size));
    }
}

unsigned process_id() {
    return static_cast<unsigned>(getpid());
}

int create_new(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The devices written in place besides a terminal: one that takes everything and one that is
// always full, which is how a full disk is tried.
bool is_null_or_full(const struct stat& device) {
    struct stat known {};
    for (const char* name : {"/dev/null", "/dev/full"})
        if (stat(name, &known) == 0 && S_ISCHR(known.st_mode) && device.st_rdev == known.st_rdev)
            return true;
    return false;
}

// Of what is no regular file, a FIFO, a terminal, /dev/null and /dev/full are written as they
// are; a FIFO is opened without waiting, so that one that no one reads fails at once (ENXIO). A
// socket, a block device or another character device is refused (ENOTSUP), the last once
// opened, which is how a terminal is told.
int open_in_place(const char* path) {
    struct stat status {};
    if (stat(path, &status) == 0 && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode) &&
        !S_ISDIR(status.st_mode)) {
        errno = ENOTSUP;
        return -1;
    }
    int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios terminal{};
    bool fit =
        fstat(fd, &status) == 0 &&
        (S_ISFIFO(status.st_mode) ||
         (S_ISCHR(status.st_mode) && (is_null_or_full(status) || tcgetattr(fd, &terminal) == 0)));
    if (!fit) {
        close(fd);
        errno = ENOTSUP;
        return -1;
    }
    // What is opened is then written as any file is.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool move_over(const char* from, const char* to) {
    return rename(from, to) == 0;
}

// link(2) fails on any name there, where rename would replace it.
bool move_to_new(const char* from, const char* to) {
    if (link(from, to) != 0)
        return false;
    unlink(from);
    return true;
}

void remove(const char* path) {
    unlink(path);
}

} // namespace pc::whole_file_system

namespace pc {

const char* failure_reason(int error) {
    const char* reason = strerrordesc_np(error);
    return reason ? reason : "unknown error";
}

} // namespace pc
