// Windows' file attributes say what a name is before anything is opened: a folder, a device
// (NUL, CON, COM1) or a pipe fails at once, as on other systems.

#include "regular_file.h"
#include "utf8_path.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace pc {

int open_if_regular(const char* name, int flags) {
    std::wstring wide = path_of(name).native();
    DWORD attributes = GetFileAttributesW(wide.c_str());
    bool missing = attributes == INVALID_FILE_ATTRIBUTES;
    if (missing && !(flags & O_CREAT))
        return -1;
    if (!missing && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return -1;
    int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return -1;
    // A device name passes the attributes; its handle does not pass as a file on a disk.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        _close(fd);
        return -1;
    }
    return fd;
}

} // namespace pc
