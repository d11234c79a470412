#include "vga256.h"

#include "pc.h"

#include <cstdint>
#include <cstring>

void memtomem(std::uint16_t dest_segment, std::uint16_t dest_offset, std::uint16_t src_segment,
              std::uint16_t src_offset, std::uint16_t count, BYTE mode) {
    BYTE* dest = pc::segment_base(dest_segment);
    const BYTE* src = pc::segment_base(src_segment);
    bool wraps = dest_offset + count > pc::segment_size || src_offset + count > pc::segment_size;
    // Two segments may name the same bytes (a caller's pointer and one inside it).
    auto to = reinterpret_cast<std::uintptr_t>(dest + dest_offset);
    auto from = reinterpret_cast<std::uintptr_t>(src + src_offset);
    bool overlaps_ahead = to > from && to < from + count;
    if (mode == 0 || wraps || overlaps_ahead) {
        // Byte by byte, forward, each offset wrapping inside its segment; an overlapping
        // forward copy repeats its first bytes as the PC's does.
        for (std::uint16_t i = 0; i < count; ++i) {
            BYTE b = src[static_cast<std::uint16_t>(src_offset + i)];
            if (mode != 0 || b != 0)
                dest[static_cast<std::uint16_t>(dest_offset + i)] = b;
        }
        return;
    }
    std::memmove(dest + dest_offset, src + src_offset, count);
}
