/*
 * Waits out a retrace under way, then returns as the next begins.
 */
#include "vga256.h"

#include "pc.h"

void vertical_retrace() {
    while (pc::inportb(pc::input_status) & pc::retrace_bit) {
    }
    while (!(pc::inportb(pc::input_status) & pc::retrace_bit)) {
    }
}
