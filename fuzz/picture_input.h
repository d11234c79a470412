// A fuzz input as a picture file and a way to draw it: the first five bytes choose the routine,
// the copy mode and the position, the rest is the file.
#pragma once

#include "headless.h"
#include "pc.h"
#include "vga.h"
#include "vga256.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// A file in memory, a memfd, so that writing it for each input costs no file system work; the
// routines open it through /proc/self/fd, with a "." in the name so that it is opened as it
// is.
struct MemoryFile {
    explicit MemoryFile(const char* name) : fd(memfd_create(name, MFD_CLOEXEC)) {
        if (fd < 0)
            std::abort();
        path = "/proc/self/fd/./" + std::to_string(fd);
    }
    // Written over in place; a file shorter than a header is padded with zeros to a whole one,
    // since a short header ends the program.
    void write(const std::uint8_t* bytes, std::size_t count) const {
        constexpr std::size_t header = 128;
        if (ftruncate(fd, static_cast<off_t>(count)) != 0 ||
            pwrite(fd, bytes, count, 0) != static_cast<ssize_t>(count) ||
            (count < header && ftruncate(fd, header) != 0))
            std::abort();
    }
    int fd;
    std::string path;
};

// The picture file, on the screen of mode 13h, set once.
inline const MemoryFile& picture_file() {
    static const MemoryFile file = [] {
        displays::headless::reset();
        setvmode(0x13);
        return MemoryFile("picture.pcx");
    }();
    return file;
}

// The input's control bytes; the rest is written as the picture file.
struct PictureInput {
    std::uint8_t control[5] = {};
};

inline PictureInput picture_input(const std::uint8_t* data, std::size_t size) {
    PictureInput input;
    const std::size_t skip = size < sizeof input.control ? size : sizeof input.control;
    std::memcpy(input.control, data, skip);
    picture_file().write(data + skip, size - skip);
    return input;
}

// Draws the input's file by the routine it chooses; the picture buffer that readpcxfilebuf
// makes is copied to picture, when given, before it is freed.
inline void draw_picture_input(const PictureInput& input, BYTE* picture = nullptr) {
    const char* name = picture_file().path.c_str();
    BYTE mode = input.control[1] & 1;
    auto x = static_cast<std::int16_t>(input.control[2] | input.control[3] << 8);
    auto y = static_cast<std::int16_t>(static_cast<std::int8_t>(input.control[4]) * 2);
    switch (input.control[0] % 4) {
    case 0: {
        BYTE* buffer = nullptr;
        readpcxfilebuf(name, &buffer);
        displaypcxbuf(buffer, mode);
        if (picture)
            std::memcpy(picture, buffer, pc::frame_buffer_size);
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
}
