/*
 * Splits both pointers into segment and offset for memtomem; mode 1 copies zero bytes too.
 */
#include "vga256.h"

#include "pc.h"

void smemtosmem(BYTE* dest, const BYTE* src, std::uint16_t count) {
    memtomem(pc::far_segment(dest), pc::far_offset(dest), pc::far_segment(src), pc::far_offset(src),
             count, 1);
}
