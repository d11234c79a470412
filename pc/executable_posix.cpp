/*
 * Answers from procfs and the C library.
 */
#include "executable.h"

#include <cerrno>

namespace pc {

std::filesystem::path executable_path() {
    std::error_code error;
    // A failed read gives an empty path instead of throwing.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::string program_name() {
    return program_invocation_short_name;
}

} // namespace pc
