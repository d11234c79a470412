#include "vga256.h"

#include "pc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Eight bytes at a time: the source's non-zero bytes over the destination's.
void copy_non_zero(BYTE* to, const BYTE* from, std::uint32_t count) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F, high = 0x8080808080808080;
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t s, d;
        std::memcpy(&s, from + i, 8);
        if (!s)
            continue;
        std::memcpy(&d, to + i, 8);
        std::uint64_t set = (((s & low7) + low7) | s) & high; // the top bit of each non-zero byte
        std::uint64_t mask = (set >> 7) * 0xFF;
        d = (s & mask) | (d & ~mask);
        std::memcpy(to + i, &d, 8);
    }
    for (; i < count; ++i)
        if (from[i])
            to[i] = from[i];
}

// Part of a copy that wraps in neither segment.
void copy_piece(BYTE* to, const BYTE* from, std::uint32_t count, BYTE mode) {
    // Two segments may name the same bytes (a caller's pointer and one inside it); an
    // overlapping forward copy repeats its first bytes as the PC's does.
    auto t = reinterpret_cast<std::uintptr_t>(to);
    auto f = reinterpret_cast<std::uintptr_t>(from);
    bool overlaps = t < f + count && f < t + count;
    if (overlaps && (mode == 0 || t > f)) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (mode != 0 || from[i] != 0)
                to[i] = from[i];
    } else if (mode == 0) {
        copy_non_zero(to, from, count);
    } else {
        std::memmove(to, from, count);
    }
}

} // namespace

// Forward, each offset wrapping inside its segment: in pieces up to the next wrap of either.
void memtomem(std::uint16_t dest_segment, std::uint16_t dest_offset, std::uint16_t src_segment,
              std::uint16_t src_offset, std::uint16_t count, BYTE mode) {
    BYTE* dest = pc::segment_base(dest_segment);
    const BYTE* src = pc::segment_base(src_segment);
    std::uint32_t left = count;
    while (left > 0) {
        std::uint32_t piece =
            std::min({left, pc::segment_size - dest_offset, pc::segment_size - src_offset});
        copy_piece(dest + dest_offset, src + src_offset, piece, mode);
        dest_offset = static_cast<std::uint16_t>(dest_offset + piece);
        src_offset = static_cast<std::uint16_t>(src_offset + piece);
        left -= piece;
    }
}
