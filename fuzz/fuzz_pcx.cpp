// Arbitrary bytes as a picture file, read into a picture buffer, drawn straight to the screen
// or drawn as a sprite anywhere: no access may leave the buffers and segments the program owns.

#include "headless.h"
#include "pc.h"
#include "vga256.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The picture file is in memory, a memfd, so that writing it for each input costs no file
// system work; the routines open it through /proc/self/fd, with a "." in the name so that it is
// opened as it is.
struct PictureFile {
    int fd;
    std::string name;
};

const PictureFile& picture_file() {
    static const PictureFile file = [] {
        int fd = memfd_create("fuzz_pcx.pcx", MFD_CLOEXEC);
        if (fd < 0)
            std::abort();
        displays::headless::reset();
        setvmode(0x13);
        return PictureFile{fd, "/proc/self/fd/./" + std::to_string(fd)};
    }();
    return file;
}

// Written over in place; a file shorter than a header is padded with zeros to a whole one,
// since a short header ends the program.
void write_picture(const std::uint8_t* bytes, std::size_t count) {
    const PictureFile& file = picture_file();
    constexpr std::size_t header = 128;
    if (ftruncate(file.fd, static_cast<off_t>(count)) != 0 ||
        pwrite(file.fd, bytes, count, 0) != static_cast<ssize_t>(count) ||
        (count < header && ftruncate(file.fd, header) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first five bytes choose the routine, the copy mode and the position; the rest is the
    // file.
    std::uint8_t control[5] = {};
    std::size_t skip = size < sizeof control ? size : sizeof control;
    std::memcpy(control, data, skip);
    write_picture(data + skip, size - skip);

    const char* name = picture_file().name.c_str();
    BYTE mode = control[1] & 1;
    auto x = static_cast<std::int16_t>(control[2] | control[3] << 8);
    auto y = static_cast<std::int16_t>(static_cast<std::int8_t>(control[4]) * 2);
    switch (control[0] % 4) {
    case 0: {
        BYTE* buffer = nullptr;
        readpcxfilebuf(name, &buffer);
        displaypcxbuf(buffer, mode);
        pc::farfree(buffer);
        break;
    }
    case 1:
        displaypcxfile(name, mode);
        break;
    case 2:
        displaypccfile(name, mode, x, y);
        break;
    default:
        displaypccfile2(name, mode, x, y);
        break;
    }
    return 0;
}
