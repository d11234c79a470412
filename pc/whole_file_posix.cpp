// The whole-file writer's calls on a POSIX system: O_EXCL, rename(2) and link(2).

#include "whole_file.h"
#include "whole_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

int open_in_place(const char* path) {
    // What is opened without waiting for a reader is then written as any file is.
    int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0)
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
