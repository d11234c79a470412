// A greeting card drawn with the TAVIRO library: the intro's title picture with a line of Hangul
// over it, faded in, until a key is pressed. The pictures and fonts are the installed ones.

#include "headless_keys.h"

#include <taviro/data_dir.h>
#include <taviro/johab.h>
#include <taviro/pc.h>
#include <taviro/vga256.h>

namespace {

// Converted to Johab while compiling, the code the renderer reads.
constexpr auto greeting = johab::text(u8"안녕하세요, 타비로!");

} // namespace

int main() {
    press_keys_for("greeting");
    setvmode(0x13);
    BYTE* picture = nullptr;
    readpcxfilebuf(TAVIRO_DATA_DIR "/title.g", &picture);
    displaypcxbuf(picture, 1);

    inithan(TAVIRO_DATA_DIR "/hangulg.fnt", TAVIRO_DATA_DIR "/ascii0.fnt");
    hanxy(80, 176, 0, "%s", greeting.data());
    hanend();

    brightCtrl(0, 256, R_, G_, B_, 0);
    Fade_In();
    pc::getch();
    Fade_Out();
    pc::farfree(picture);
    setvmode(3);
    return 0;
}
