// A program that ends by itself after its key wait: it prints the key's code, then returns 3,
// its atexit handler printing a line as it ends.

#include <taviro/pc.h>
#include <taviro/vga256.h>

#include <cstdio>
#include <cstdlib>

int main() {
    std::atexit([] { std::puts("atexit ran"); });
    setvmode(0x13);
#ifdef ENDS_MISSING
    BYTE* picture = nullptr;
    readpcxfilebuf(TAVIRO_DATA_DIR "/exd0.dat", &picture); // ends the program with 255
#endif
    std::printf("key %d\n", pc::getch());
#ifdef ENDS_TIMER
    vertical_retrace(); // woken by a timer this time
#endif
    return 3;
}
