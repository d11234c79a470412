// The running program's file, for what lies beside it, and its name.
#pragma once

#include <filesystem>
#include <string>

namespace pc {

// Empty when the system does not say.
std::filesystem::path executable_path();

// The program's name as it was started, without its folder.
std::string program_name();

} // namespace pc
