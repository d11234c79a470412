// Data files: only regular files are opened, the open never waits for a writer, and a test may
// trace the names asked for.

#include "display.h"
#include "machine.h"
#include "pc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {
std::vector<std::string>* file_opens = nullptr;
} // namespace

void trace_file_opens(std::vector<std::string>* log) {
    file_opens = log;
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end; on a regular file it
// changes nothing, so it stays set.
int open_regular(const char* name, int flags) {
    if (file_opens)
        file_opens->emplace_back(name);
    display::file_wanted(name);
    int fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* open_regular_file(const char* name) {
    int fd = open_regular(name, O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace pc
