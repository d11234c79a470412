// A picture that fades in from black, waits for a key and fades out again: the opening
// banner's picture of the intro, in its own palette.

#include "headless_keys.h"

#include <taviro/data_dir.h>
#include <taviro/pc.h>
#include <taviro/vga256.h>

int main() {
    press_keys_for("fade");
    setvmode(0x13); // the graphics mode: every pixel 0, the default palette in the DAC
    BYTE* picture = nullptr;
    // The picture's 64,000 bytes into a new buffer; its palette into the DAC at once, and, the
    // first picture read, into the master palette R_, G_, B_ that the fades scale.
    readpcxfilebuf(TAVIRO_DATA_DIR "/exd0.dat", &picture);
    brightCtrl(0, 256, R_, G_, B_, 0); // all 256 registers black before the picture shows
    displaypcxbuf(picture, 1);
    Fade_In(); // 0 to 100 % of the master palette, one step per retrace: 1.44 s
    pc::getch();
    Fade_Out(); // and back to black
    pc::farfree(picture);
    setvmode(3);
    return 0;
}
