// A program on the TAVIRO library as an installed user writes it: a box drawn on the headless
// display, which needs no window, its edges read back from video memory and the screen written
// as a PNG file.
#include <taviro/headless.h>
#include <taviro/pc.h>
#include <taviro/screen_png.h>
#include <taviro/vga256.h>

#include <cstdio>
#include <string>

namespace {

struct Probe {
    int x, y;
    BYTE colour;
};
// The box's corners, and the pixels just outside them, which the mode switch cleared.
constexpr BYTE colour = 7;
constexpr Probe probes[] = {{10, 20, colour}, {29, 39, colour}, {9, 20, 0},
                            {10, 19, 0},      {30, 39, 0},      {29, 40, 0}};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: boxes PNG_FILE\n");
        return 2;
    }
    setvmode(0x13);
    fill_box(29, 39, 10, 20, colour);
    const BYTE* screen = pc::segment_base(pc::video_segment);
    for (const Probe& probe : probes) {
        BYTE found = screen[320 * probe.y + probe.x];
        if (found != probe.colour) {
            std::fprintf(stderr, "boxes: (%d, %d) holds %d, not %d\n", probe.x, probe.y, found,
                         probe.colour);
            return 1;
        }
    }
    std::string error;
    if (!pc::write_screen_png(argv[1], &error)) {
        std::fprintf(stderr, "boxes: %s\n", error.c_str());
        return 1;
    }
    std::printf("boxes: drawn, read back and written to %s\n", argv[1]);
    return 0;
}
