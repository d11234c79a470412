// A sprite animation paced by the vertical retrace: the three frames of the intro's first
// scene, each shown for 8 display frames, moving right one pixel a frame.

#include "headless_keys.h"

#include <taviro/data_dir.h>
#include <taviro/pc.h>
#include <taviro/vga256.h>

namespace {

const char* const frames[] = {TAVIRO_DATA_DIR "/d1a.ani", TAVIRO_DATA_DIR "/d1b.ani",
                              TAVIRO_DATA_DIR "/d1c.ani"};
constexpr int top = 30, width = 200, height = 140; // the frames' size, from their files

} // namespace

int main() {
    press_keys_for("sprites");
    setvmode(0x13);
    // The sprites share the pictures' palette, which only a whole picture brings: its read puts
    // it in the DAC, and the buffer, not needed here, goes at once.
    BYTE* picture = nullptr;
    readpcxfilebuf(TAVIRO_DATA_DIR "/exd0.dat", &picture);
    pc::farfree(picture);
    for (int x = 0; x + width <= 320; ++x) {
        if (x > 0) // the column the sprite has left
            fill_box(static_cast<std::uint16_t>(x - 1), top, static_cast<std::uint16_t>(x - 1),
                     top + height - 1, 0);
        displaypccfile(frames[x / 8 % 3], 1, static_cast<std::int16_t>(x), top);
        vertical_retrace(); // one step per display frame, 70 a second
    }
    pc::getch();
    setvmode(3);
    return 0;
}
