#include "vga256.h"

#include "pc.h"

void setvmode(std::int16_t mode) {
    pc::Registers regs;
    regs.ax = mode & 0xFF; // AH = 00h: set video mode
    pc::int10h(regs);
}
