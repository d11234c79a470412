// A program of another project on the installed window library: a red screen until the user
// ends it. Its name, not the library's, is on its window and its messages, and its atexit
// handler runs however the user ends it from the window. With "busy" it stops waiting once the
// window is up, as a program stuck in a loop would.

#include <taviro/pc.h>
#include <taviro/vga256.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void said_goodbye() {
    std::puts("visitor: the atexit handler ran");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    bool busy = argc > 1 && std::strcmp(argv[1], "busy") == 0;
    std::atexit(said_goodbye);
    setvmode(0x13);
    fill_box(0, 0, 319, 199, 4);
    pc::delay_frames(2);
    std::puts("visitor: the window is up");
    std::fflush(stdout);
    for (volatile bool spinning = busy; spinning;) {
    }
    for (;;)
        pc::getch();
}
