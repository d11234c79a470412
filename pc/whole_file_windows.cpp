// The whole-file writer's calls on Windows: CREATE_NEW, and MoveFileExW replacing or not. The
// temporaries share deletion, so that one still open can be removed, as the console's Ctrl+C
// handler may, on a thread of its own where any call can be made.

#include "utf8_path.h"
#include "whole_file.h"
#include "whole_file_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace pc::whole_file_system {
namespace {

std::wstring wide(const char* utf8) {
    return path_of(utf8).native();
}

// Windows' error as the errno that the callers report with strerror.
int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

bool succeeded(BOOL done) {
    if (!done)
        errno = errno_of(GetLastError());
    return done;
}

int descriptor(HANDLE handle) {
    if (!succeeded(handle != INVALID_HANDLE_VALUE))
        return -1;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

} // namespace

bool separates(char c) {
    return c == '/' || c == '\\';
}

// A name that is there and no file on a disk: a device such as NUL, or a pipe.
bool written_in_place(const char* path) {
    HANDLE handle = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool device = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    return device;
}

bool resolve_links(std::string& path) {
    std::error_code error;
    for (int hops = 0; std::filesystem::is_symlink(path_of(path), error); ++hops) {
        if (hops == 40) {
            errno = ELOOP;
            return false;
        }
        std::filesystem::path to = std::filesystem::read_symlink(path_of(path), error);
        path = utf8_of(to.is_absolute() ? to : path_of(path).parent_path() / to);
    }
    return true;
}

unsigned process_id() {
    return static_cast<unsigned>(GetCurrentProcessId());
}

int create_new(const char* path) {
    return descriptor(CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

int open_in_place(const char* path) {
    return descriptor(CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool move_over(const char* from, const char* to) {
    return succeeded(MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING));
}

bool move_to_new(const char* from, const char* to) {
    return succeeded(MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0));
}

void remove(const char* path) {
    DeleteFileW(wide(path).c_str());
}

} // namespace pc::whole_file_system

namespace pc {

// The console's control handler runs on a thread of its own, where strerror may be called.
const char* failure_reason(int error) {
    return std::strerror(error);
}

} // namespace pc
