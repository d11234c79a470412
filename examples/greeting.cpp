// A greeting card drawn with the TAVIRO library: the intro's title picture with a line of Hangul
// over it, faded in, until a key is pressed. The pictures and fonts are the installed ones. With
// no window, the card is also written as greeting.png.

#include <taviro/johab.h>
#include <taviro/pc.h>
#include <taviro/vga256.h>
#ifdef GREETING_HEADLESS
#include <taviro/headless.h>
#include <taviro/screen_png.h>
#endif

#include <cstdio>
#include <string>

namespace {

// Converted to Johab while compiling, the code the renderer reads.
constexpr auto greeting = johab::text(u8"안녕하세요, 타비로!");

std::string data_file(const char* name) {
    return std::string(TAVIRO_DATA_DIR) + "/" + name;
}

} // namespace

int main() {
#ifdef GREETING_HEADLESS
    // No keyboard here: the key is pressed a second after the wait begins.
    displays::headless::on_key_wait([] {
        std::printf("greeting: the card is up at frame %lld; pressing Enter\n",
                    static_cast<long long>(displays::headless::frame_number()));
        std::string error;
        if (!displays::write_screen_png("greeting.png", &error))
            std::fprintf(stderr, "greeting: %s\n", error.c_str());
        return displays::headless::KeyPress{70, {13}};
    });
#endif
    setvmode(0x13);
    BYTE* picture;
    readpcxfilebuf(data_file("title.g").c_str(), &picture);
    displaypcxbuf(picture, 1);

    inithan(data_file("hangulg.fnt").c_str(), data_file("ascii0.fnt").c_str());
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
