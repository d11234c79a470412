// Arbitrary coordinates, counts and modes for the block copies and the box fill: whatever
// they are, no access may leave the segments the program owns.

#include "headless.h"
#include "pc.h"
#include "vga256.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A whole segment, so that every offset of a copy lies in the block.
    static BYTE* picture = static_cast<BYTE*>(pc::farcalloc(pc::segment_size, 1));
    static bool ready = [] {
        displays::headless::reset();
        setvmode(0x13);
        return true;
    }();
    (void)ready;
    std::uint16_t w[8] = {};
    std::memcpy(w, data, size < sizeof w ? size : sizeof w);
    BYTE mode = size > sizeof w ? data[sizeof w] : 1;
    // The row loops end only for y2 up to 199; runs and offsets are free.
    virtualscreen2(w[0], w[1] % 200, w[2], w[3] % 200, w[4], w[5], mode, picture + w[6] % 64000);
    fill_box(w[0], w[1] % 200, w[2], w[3] % 200, mode);
    memtomem(pc::video_segment, w[4], pc::far_segment(picture), w[6], w[7], mode);
    putpixel256(w[5], w[2], mode);
    return 0;
}
