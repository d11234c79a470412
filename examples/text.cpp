// Hangul and ASCII text in the default palette: plain, in colours, scaled and with a gradient.

#include "headless_keys.h"

#include <taviro/data_dir.h>
#include <taviro/johab.h>
#include <taviro/pc.h>
#include <taviro/vga256.h>

namespace {

// Converted to Johab while compiling, the code the renderer reads.
constexpr auto hello = johab::text(u8"안녕하세요");
constexpr auto taviro = johab::text(u8"타비로");

} // namespace

int main() {
    press_keys_for("text");
    setvmode(0x13);
    inithan(TAVIRO_DATA_DIR "/hangulg.fnt", TAVIRO_DATA_DIR "/ascii0.fnt");
    // After inithan: colour 15 (white in the default palette), scale 1 x 1.
    hanxy(8, 8, 0, "ASCII, 8 x 16: %d + %d = %d", 2, 3, 2 + 3);
    hancolor = 14; // yellow
    hanxy(8, 32, 0, "Hangul, 16 x 16: %s", hello.data());
    // Twice as wide and high, each screen row one colour further: the greys 16 to 31 of the
    // default palette, then its hues from 32 on.
    xsi__ze__ = ysi__ze__ = 2;
    hancolor = 16;
    hanxy(8, 64, 1, "%s TAVIRO", taviro.data());
    // Three times as wide, once as high, through the bright hues 32 to 47.
    xsi__ze__ = 3;
    ysi__ze__ = 1;
    hancolor = 32;
    hanxy(8, 120, 1, "%s", hello.data());
    hanend();
    pc::getch();
    setvmode(3);
    return 0;
}
