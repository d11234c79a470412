// The screen primitives in the window until the intro is built: the default palette as a
// grid of boxes, and a ring that looks round only when the aspect of the VGA is kept.

#include "pc.h"
#include "vga256.h"

#include <cmath>

int main() {
    setvmode(0x13);
    for (int i = 0; i < 256; ++i) {
        auto x = static_cast<std::uint16_t>((i % 32) * 10);
        auto y = static_cast<std::uint16_t>((i / 32) * 10);
        fill_box(x, y, static_cast<std::uint16_t>(x + 9), static_cast<std::uint16_t>(y + 9),
                 static_cast<BYTE>(i));
    }
    // Mode 13h pixels are 1.2 times as tall as wide: 60 columns across match 50 rows down.
    for (int a = 0; a < 3600; ++a) {
        double t = a * 3.14159265358979 / 1800;
        for (int r = 55; r <= 60; ++r)
            putpixel256(static_cast<std::uint16_t>(std::lround(160 + r * std::cos(t))),
                        static_cast<std::uint16_t>(std::lround(140 + r / 1.2 * std::sin(t))), 15);
    }
    pc::getch();
    setvmode(3);
    return 0;
}
