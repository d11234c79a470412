#include "executable.h"
#include "utf8_path.h"

#include <windows.h>

namespace pc {

std::filesystem::path executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        if (size < path.size())
            return path.substr(0, size);
        path.resize(path.size() * 2);
    }
}

// Without its ".exe", as the program is named on other systems.
std::string program_name() {
    return utf8_of(executable_path().stem());
}

} // namespace pc
