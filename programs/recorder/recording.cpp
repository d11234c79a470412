/*
 * Builds the translated report and write error that recordings share.
 */
#include "recording.h"

#include "translation.h"

#include <stdexcept>

namespace record {

std::string Recording::summary() const {
    return taviro::formatted(_("%ld frames, %.2f s"), frames_, seconds_);
}

// VideoRecording::open uses its pointers right after null checks that rely on this throw.
void Recording::cannot_write(const std::string& reason) const {
    throw std::runtime_error(
        taviro::formatted(_("cannot write %s: %s"), path_.c_str(), reason.c_str()));
}

} // namespace record
