// The system's part of opening a data file: the open itself and the regular-file rule.
#pragma once

namespace pc {

// A descriptor for name (UTF-8) opened with the open(2) flags, in binary mode, without waiting
// for a writer; -1 when it is anything but a regular file.
int open_if_regular(const char* name, int flags);

} // namespace pc
