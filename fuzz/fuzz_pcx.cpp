// Arbitrary bytes as a picture file, read into a picture buffer, drawn straight to the screen
// or drawn as a sprite anywhere: no access may leave the buffers and segments the program owns.

#include "headless.h"
#include "pc.h"
#include "vga256.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fresh name with a "." in it, so that it is opened as it is.
const std::string& picture_file() {
    static const std::string name = [] {
        char pattern[] = "/tmp/fuzz_pcxXXXXXX.pcx";
        int fd = mkstemps(pattern, 4);
        if (fd < 0)
            std::abort();
        close(fd);
        pc::headless::reset();
        setvmode(0x13);
        return std::string(pattern);
    }();
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first five bytes choose the routine, the copy mode and the position; the rest is the
    // file, padded to a whole header, since a short header ends the program.
    std::uint8_t control[5] = {};
    std::size_t skip = size < sizeof control ? size : sizeof control;
    std::memcpy(control, data, skip);
    std::vector<std::uint8_t> file(data + skip, data + size);
    if (file.size() < 128)
        file.resize(128);
    FILE* f = std::fopen(picture_file().c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    const char* name = picture_file().c_str();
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
    // The fuzzer ends without running exit handlers, so nothing is left for later.
    std::remove(name);
    return 0;
}
