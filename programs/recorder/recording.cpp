#include "recording.h"

#include <cstdio>
#include <stdexcept>

namespace record {

std::string Recording::summary() const {
    char text[64];
    std::snprintf(text, sizeof text, "%ld frames, %.2f s", frames_, seconds_);
    return text;
}

void Recording::cannot_write(const std::string& reason) const {
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

} // namespace record
