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

void Recording::note_file_made() {
    struct stat status {};
    may_remove_ = stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void Recording::remove_file() {
    if (may_remove_)
        unlink(path_.c_str());
    may_remove_ = false;
}

} // namespace record
