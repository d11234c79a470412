#include "recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace record {

std::string Recording::summary() const {
    char text[64];
    std::snprintf(text, sizeof text, "%ld frames, %.2f s", frames_, seconds_);
    return text;
}

void Recording::fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

void Recording::made_file() {
    struct stat status {};
    made_file_ = stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void Recording::remove_file() {
    if (made_file_)
        unlink(path_.c_str());
    made_file_ = false;
}

} // namespace record
