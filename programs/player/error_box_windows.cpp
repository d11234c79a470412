// A windowed program started by a double click has no console: what it says on standard output
// (the intro's fatal messages) and standard error goes to a file of its own instead, shown in a
// message box as the program ends. Started from a console, or with its output redirected, it
// says it there as on other systems.

#include "utf8_path.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::wstring said_file;

void show_what_was_said() {
    std::fclose(stdout);
    std::fclose(stderr);
    std::string text;
    {
        std::ifstream in(std::filesystem::path(said_file), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    DeleteFileW(said_file.c_str());
    if (!text.empty())
        MessageBoxW(nullptr, pc::path_of(text).c_str(), L"TAVIRO", MB_OK | MB_ICONERROR);
}

bool has_output(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE;
}

// Before main, so that nothing is said before it is caught.
const bool caught = [] {
    if (has_output(STD_ERROR_HANDLE) || has_output(STD_OUTPUT_HANDLE))
        return false;
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"tav", 0, name))
        return false;
    said_file = name;
    // Appended, so that the two streams, unbuffered, never write over each other.
    if (!_wfreopen(name, L"a", stdout) || !_wfreopen(name, L"a", stderr))
        return false;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::atexit(show_what_was_said);
    return true;
}();

} // namespace
