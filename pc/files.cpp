// Data files: only regular files are opened, the open never waits for a writer, and a test may
// trace the names asked for.

#include "display.h"
#include "machine.h"
#include "pc.h"
#include "regular_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace pc {

namespace {
std::vector<std::string>* file_opens = nullptr;
} // namespace

void trace_file_opens(std::vector<std::string>* log) {
    file_opens = log;
}

int open_regular(const char* name, int flags) {
    if (file_opens)
        file_opens->emplace_back(name);
    display::file_wanted(name);
    return open_if_regular(name, flags);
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
