// The display's names of the release before, which this one keeps: a program written against
// them still builds and runs (pc::headless, pc::write_screen_png).

#include <taviro/headless.h>
#include <taviro/pc.h>
#include <taviro/screen_png.h>
#include <taviro/vga256.h>

#include <cstdio>

int main() {
    setvmode(0x13);
    fill_box(10, 10, 20, 20, 15);
    pc::headless::on_key_wait([] { return pc::headless::KeyPress{1, {13}}; });
    pc::getch();
    std::string error;
    if (!pc::write_screen_png("release-names.png", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("frame %lld\n", static_cast<long long>(pc::headless::frame_number()));
    return 0;
}
