// Far memory: one reserved range of 64 KiB segments whose pages the kernel commits as they are
// first touched. Inside the range a pointer splits into segment and offset by arithmetic
// alone; a pointer the caller owns outside it gets an alias segment based at that pointer.

#include "pc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>

namespace pc {
namespace {

// The range begins a few segments below the video segment, so that A000h lies inside it. In
// the browser an anonymous map is plain memory, taken at once: there the range holds only what
// the intro needs (a picture, four fonts, a palette block at a time).
constexpr std::uint16_t first_segment = 0x9FF8;
#ifdef __EMSCRIPTEN__
constexpr std::uint32_t arena_segments = 32;
#else
constexpr std::uint32_t arena_segments = 0x1000;
#endif
constexpr std::size_t arena_bytes = std::size_t{arena_segments} * segment_size;
constexpr std::uint16_t scratch_segment = first_segment; // absorbs stray far accesses
constexpr std::uint16_t data_segment_number = first_segment + 1;
constexpr std::uint16_t first_heap_segment = first_segment + 2;

// An alias lasts for the next 255 splits of outside pointers, far longer than any routine
// holds one.
constexpr std::uint16_t first_alias_segment = 0xF000;
constexpr unsigned alias_segments = 256;

constexpr BYTE stale_heap_byte = 0xA5;

// Misuse that the PC would have let pass unnoticed; Debug and sanitizer builds stop on it.
void misuse(const char* what) {
#ifndef NDEBUG
    std::fprintf(stderr, "far memory misuse: %s\n", what);
    std::abort();
#else
    (void)what;
#endif
}

BYTE* reserve_arena() {
    void* range = ::mmap(nullptr, arena_bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) {
        std::perror("far memory: cannot reserve its address range");
        std::exit(255);
    }
    return static_cast<BYTE*>(range);
}

struct HeapBlock {
    bool in_use = false;
    std::uint32_t bytes = 0;
};

struct Memory {
    BYTE* arena = reserve_arena();
    HeapBlock blocks[arena_segments] = {}; // by segment number minus first_segment
    const BYTE* alias_base[alias_segments] = {};
    unsigned last_alias = 0;
    std::uint32_t heap_in_use = 0;
    std::uint32_t heap_peak = 0;
    std::uint32_t heap_limit = std::numeric_limits<std::uint32_t>::max();
    std::size_t data_used = 0;

    BYTE* base(std::uint16_t segment) const {
        return arena +
               std::size_t{static_cast<std::uint16_t>(segment - first_segment)} * segment_size;
    }
    bool holds(const void* p) const {
        return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(arena) <
               arena_bytes;
    }
    std::size_t distance(const void* p) const { return static_cast<const BYTE*>(p) - arena; }
};

Memory& memory() {
    static Memory m;
    return m;
}

bool in_arena(std::uint16_t segment) {
    return static_cast<std::uint16_t>(segment - first_segment) < arena_segments;
}

bool is_heap_segment(std::uint16_t segment) {
    return in_arena(segment) && segment >= first_heap_segment && segment != video_segment;
}

std::uint16_t alias(const void* p) {
    Memory& m = memory();
    if (m.alias_base[m.last_alias] != p) {
        m.last_alias = (m.last_alias + 1) % alias_segments;
        m.alias_base[m.last_alias] = static_cast<const BYTE*>(p);
    }
    return static_cast<std::uint16_t>(first_alias_segment + m.last_alias);
}

} // namespace

BYTE* segment_base(std::uint16_t segment) {
    Memory& m = memory();
    if (in_arena(segment))
        return m.base(segment);
    unsigned slot = static_cast<std::uint16_t>(segment - first_alias_segment);
    if (slot < alias_segments && m.alias_base[slot])
        return const_cast<BYTE*>(m.alias_base[slot]);
    return m.base(scratch_segment);
}

std::uint16_t far_segment(const void* p) {
    Memory& m = memory();
    if (!m.holds(p))
        return alias(p);
    return static_cast<std::uint16_t>(first_segment + (m.distance(p) >> 16));
}

std::uint16_t far_offset(const void* p) {
    Memory& m = memory();
    return m.holds(p) ? static_cast<std::uint16_t>(m.distance(p) & 0xFFFF) : 0;
}

BYTE* far_join(std::uint16_t segment, std::uint16_t offset) {
    return segment_base(segment) + offset;
}

namespace {

void* heap_block(std::uint64_t bytes, BYTE fill) {
    Memory& m = memory();
    if (bytes > segment_size || bytes > m.heap_limit - m.heap_in_use)
        return nullptr;
    std::uint16_t segment = first_heap_segment;
    while (in_arena(segment) &&
           (segment == video_segment || m.blocks[segment - first_segment].in_use))
        ++segment;
    if (!in_arena(segment))
        return nullptr;
    m.blocks[segment - first_segment] = {true, static_cast<std::uint32_t>(bytes)};
    m.heap_in_use += static_cast<std::uint32_t>(bytes);
    m.heap_peak = std::max(m.heap_peak, m.heap_in_use);
    BYTE* block = m.base(segment);
    std::memset(block, fill, bytes);
    return block;
}

} // namespace

void* farmalloc(std::uint32_t bytes) {
    return heap_block(bytes, stale_heap_byte);
}

void* farcalloc(std::uint32_t units, std::uint32_t unit_size) {
    return heap_block(std::uint64_t{units} * unit_size, 0);
}

void farfree(void* block) {
    if (!block)
        return;
    Memory& m = memory();
    auto segment = static_cast<std::uint16_t>(first_segment + (m.distance(block) >> 16));
    if (!m.holds(block) || (m.distance(block) & 0xFFFF) != 0 || !is_heap_segment(segment) ||
        !m.blocks[segment - first_segment].in_use) {
        misuse("farfree of something that is not a far heap block");
        return;
    }
    // Its pages stay committed: the next block takes the lowest free segment, most often this
    // one, and finds them without a page fault.
    HeapBlock& b = m.blocks[segment - first_segment];
    m.heap_in_use -= b.bytes;
    b = {};
}

std::uint32_t far_bytes_in_use() {
    return memory().heap_in_use;
}

std::uint32_t far_bytes_peak() {
    return memory().heap_peak;
}

void far_reset_peak() {
    memory().heap_peak = memory().heap_in_use;
}

void far_set_limit(std::uint32_t bytes) {
    memory().heap_limit = bytes;
}

BYTE* data_segment_alloc(std::size_t bytes, std::size_t alignment) {
    Memory& m = memory();
    std::size_t start = (m.data_used + alignment - 1) / alignment * alignment;
    if (start + bytes > segment_size) {
        misuse("the data segment is full");
        return nullptr;
    }
    m.data_used = start + bytes;
    return m.base(data_segment_number) + start;
}

} // namespace pc
