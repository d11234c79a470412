// Arbitrary text, positions, scales, colour and gradient for hanxy: every byte sequence is
// drawn, pixels off the screen are skipped, and nothing may read or write outside its block.

#include "headless.h"
#include "pc.h"
#include "vga256.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void write_font(const std::string& path, int bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < bytes; ++i)
        std::fputc((i * 37 + i / 7) & 0xFF, file);
    std::fclose(file);
}

bool load_fonts() {
    displays::headless::reset();
    setvmode(0x13);
    char templ[] = "/tmp/fuzz_hangul.XXXXXX";
    std::string dir = mkdtemp(templ);
    write_font(dir + "/hangulg.fnt", 11520);
    write_font(dir + "/ascii0.fnt", 1536);
    inithan((dir + "/hangulg.fnt").c_str(), (dir + "/ascii0.fnt").c_str());
    std::filesystem::remove_all(dir);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = load_fonts();
    (void)ready;
    std::uint8_t head[8] = {};
    std::memcpy(head, data, size < sizeof head ? size : sizeof head);
    std::int16_t x = static_cast<std::int16_t>(head[0] | head[1] << 8);
    std::int16_t y = static_cast<std::int16_t>(head[2] | head[3] << 8);
    // Scales are 8-bit signed counts of at most 126.
    auto scale = [](std::uint8_t b) {
        return static_cast<std::int16_t>(static_cast<std::int8_t>(b == 127 ? 126 : b));
    };
    xsi__ze__ = scale(head[4]);
    ysi__ze__ = scale(head[5]);
    hancolor = head[6];
    std::int16_t gradient = head[7] & 1;
    std::string text(size > sizeof head ? reinterpret_cast<const char*>(data) + sizeof head : "",
                     size > sizeof head ? size - sizeof head : 0);
    hanxy(x, y, gradient, "%s", text.c_str());
    return 0;
}
