/*
 * Converts the process's own wide command line to UTF-8, falling back on the argv given when it
 * cannot be split.
 */
#include "arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace taviro {

// From the wide command line, split by Windows' own rules.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        // The size counts the closing zero, as -1 asks: "ab" gives 3, so the string is made 2
        // long; a failure gives 0, hence an empty argument.
        int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
}

} // namespace taviro
