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

std::FILE* open_regular_file(const char* name) {
    if (file_opens)
        file_opens->emplace_back(name);
    display::file_wanted(name);
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace pc
