/*
 * Polls the status port until a vertical retrace begins.
 */
#include "vga256.h"

#include "pc.h"

void vertical_retrace() {
    constexpr std::uint16_t input_status = 0x3DA;
    constexpr BYTE in_retrace = 0x08;
    // A retrace already under way is sat out first, so the return comes at a start.
    while (pc::inportb(input_status) & in_retrace) {
    }
    while (!(pc::inportb(input_status) & in_retrace)) {
    }
}
