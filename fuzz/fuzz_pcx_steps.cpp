// Arbitrary bytes as a picture file, drawn as fuzz_pcx draws them, twice: by the widest steps
// this processor has (the SSSE3 ones where the copy mode's byte has its second bit) and by the
// plain decoder. Each way starts from the same state, the same picture read just before and the
// screen just set, and the two must leave the same screen, DAC and picture buffer.

#include "pcx_writer.h"
#include "picture_input.h"
#include "picture_steps.h"

#include <array>

namespace {

// Every index in turn, down the rows, so that the decoder's own buffers hold the same bytes
// before each way.
const MemoryFile& primer() {
    static const MemoryFile file = [] {
        picture_file();
        pcx_writer::Bytes pixels(pc::frame_buffer_size), rgb(768);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i / 7);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t>(i);
        const pcx_writer::Bytes bytes = pcx_writer::picture(320, 200, pixels, rgb);
        MemoryFile primer("primer.pcx");
        primer.write(bytes.data(), bytes.size());
        return primer;
    }();
    return file;
}

struct Drawn {
    std::array<BYTE, pc::frame_buffer_size> screen, picture;
    std::array<BYTE, pc::dac_size> dac;
    bool operator==(const Drawn&) const = default;
};

void draw(const PictureInput& input, const char* steps, Drawn& drawn) {
    use_picture_steps(steps);
    BYTE* buffer = nullptr;
    readpcxfilebuf(primer().path.c_str(), &buffer);
    pc::farfree(buffer);
    setvmode(0x13);
    drawn.picture.fill(0);
    draw_picture_input(input, drawn.picture.data());
    std::memcpy(drawn.screen.data(), pc::frame_buffer(), drawn.screen.size());
    std::memcpy(drawn.dac.data(), pc::dac_registers(), drawn.dac.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PictureInput input = picture_input(data, size);
    static Drawn wide, plain;
    draw(input, input.control[1] & 2 ? "ssse3" : nullptr, wide);
    draw(input, "plain", plain);
    if (!(wide == plain))
        std::abort();
    return 0;
}
