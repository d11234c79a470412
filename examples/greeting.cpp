// A greeting card drawn with the TAVIRO library: the intro's title picture with a line of Hangul
// over it, faded in, until a key is pressed. The pictures and fonts are the installed ones.

#include <taviro/johab.h>
#include <taviro/pc.h>
#include <taviro/vga256.h>
#ifdef GREETING_HEADLESS
#include <taviro/headless.h>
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
    pc::headless::on_key_wait([] {
        std::printf("greeting: the card is up at frame %lld; pressing Enter\n",
                    static_cast<long long>(pc::headless::frame_number()));
        return pc::headless::KeyPress{70, {13}};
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
