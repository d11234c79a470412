// Arbitrary bytes as a picture file, read into a picture buffer, drawn straight to the screen
// or drawn as a sprite anywhere: no access may leave the buffers and segments the program owns.

#include "picture_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    draw_picture_input(picture_input(data, size));
    return 0;
}
