// O_NONBLOCK keeps the open of a FIFO from waiting for its other end; on a regular file it
// changes nothing, so it stays set.

#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

int open_if_regular(const char* name, int flags) {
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

} // namespace pc
