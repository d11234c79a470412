/*
 * Exchanges two values in place, which lets callers put corner coordinates in ascending order.
 */
#include "vga256.h"

void uiswap(std::uint16_t* a, std::uint16_t* b) {
    std::uint16_t t = *a;
    *a = *b;
    *b = t;
}
