// Far memory: one reserved range of 64 KiB segments whose pages the kernel commits as they are
// first touched. Inside the range a pointer splits into segment and offset by arithmetic
// alone; a pointer the caller owns outside it gets an alias segment based at that pointer.

#include "far_range.h"
#include "pc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIRO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAVIRO_ASAN 1
#endif
#ifdef TAVIRO_ASAN
#include <sanitizer/asan_interface.h>
#endif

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
// Absorbs stray far accesses, and holds the blocks of no bytes.
constexpr std::uint16_t scratch_segment = first_segment;
constexpr std::uint16_t data_segment_number = first_segment + 1;
constexpr std::uint16_t first_heap_segment = first_segment + 2;

// Every segment outside the range can alias a pointer outside it: slot i is the segment i
// places past the range's end, wrapping at FFFFh.
constexpr std::uint32_t alias_slots = 0x10000 - arena_segments;
constexpr std::uint16_t no_slot = 0xFFFF; // never a slot: the range is longer than one segment

// A freed block waits for this many other blocks to be freed before it is handed out again,
// so a second farfree of it finds it unused instead of freeing a new owner's block.
constexpr std::uint32_t free_quarantine = 16;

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

// With AddressSanitizer, the bytes of the range that nothing owns are poisoned, so an access
// to them is reported as any heap error is.
void poison(const void* p, std::size_t bytes, bool poisoned = true) {
#ifdef TAVIRO_ASAN
    if (poisoned)
        ASAN_POISON_MEMORY_REGION(p, bytes);
    else
        ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes, (void)poisoned;
#endif
}

BYTE* reserve_arena() {
    void* range = reserve_far_range(arena_bytes);
    if (!range) {
        std::perror("far memory: cannot reserve its address range");
        std::exit(255);
    }
    auto* arena = static_cast<BYTE*>(range);
    // Video memory is all the adapter's.
    std::size_t video =
        std::size_t{static_cast<std::uint16_t>(video_segment - first_segment)} * segment_size;
    poison(arena, video);
    poison(arena + video + segment_size, arena_bytes - video - segment_size);
    return arena;
}

struct HeapBlock {
    bool in_use = false;
    std::uint32_t bytes = 0;
    std::uint64_t freed_at = 0; // the count of frees when it was freed; 0 if never
};

// The aliases, least recently split first: a slot is taken again only when every other slot
// was split since it last was.
struct Aliases {
    const BYTE* base[alias_slots] = {};
    std::uint16_t newer[alias_slots] = {};
    std::uint16_t older[alias_slots] = {};
    std::uint16_t oldest = no_slot, newest = no_slot;
    std::uint32_t never_used = 0; // slots from here on have not been taken yet
    std::unordered_map<const BYTE*, std::uint16_t> slot_of;

    void unlink(std::uint16_t slot) {
        (older[slot] == no_slot ? oldest : newer[older[slot]]) = newer[slot];
        (newer[slot] == no_slot ? newest : older[newer[slot]]) = older[slot];
    }
    void make_newest(std::uint16_t slot) {
        older[slot] = newest;
        newer[slot] = no_slot;
        (newest == no_slot ? oldest : newer[newest]) = slot;
        newest = slot;
    }
    std::uint16_t split(const BYTE* p) {
        if (newest != no_slot && base[newest] == p)
            return newest;
        auto [it, added] = slot_of.try_emplace(p, no_slot);
        std::uint16_t slot = it->second;
        if (!added) {
            unlink(slot);
        } else if (never_used < alias_slots) {
            slot = static_cast<std::uint16_t>(never_used++);
        } else {
            slot = oldest;
            unlink(slot);
            slot_of.erase(base[slot]);
        }
        it->second = slot;
        base[slot] = p;
        make_newest(slot);
        return slot;
    }
};

struct Memory {
    BYTE* arena = reserve_arena();
    HeapBlock blocks[arena_segments] = {}; // by segment number minus first_segment
    Aliases aliases;
    std::uint64_t frees = 0;
    std::uint16_t empty_blocks = 0; // blocks of no bytes handed out, modulo the segment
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
    HeapBlock& block(std::uint16_t segment) { return blocks[segment - first_segment]; }
};

// Made on first use, which may come during static initialisation; later uses only load the
// pointer.
Memory* made_memory = nullptr;

[[gnu::noinline]] Memory& make_memory() {
    static Memory m;
    made_memory = &m;
    return m;
}

Memory& memory() {
    return made_memory ? *made_memory : make_memory();
}

bool in_arena(std::uint16_t segment) {
    return static_cast<std::uint16_t>(segment - first_segment) < arena_segments;
}

bool is_heap_segment(std::uint16_t segment) {
    return in_arena(segment) && segment >= first_heap_segment && segment != video_segment;
}

std::uint32_t alias_slot(std::uint16_t segment) {
    return static_cast<std::uint16_t>(segment - first_segment - arena_segments);
}

// Video memory, the data segment, the scratch segment and the heap blocks in use.
[[maybe_unused]] bool owned(std::uint16_t segment) {
    return !is_heap_segment(segment) || memory().block(segment).in_use;
}

} // namespace

BYTE* segment_base(std::uint16_t segment) {
    Memory& m = memory();
    if (in_arena(segment)) {
#ifndef NDEBUG
        if (!owned(segment))
            misuse("a copy through a segment that nobody allocated");
#endif
        return m.base(segment);
    }
    std::uint32_t slot = alias_slot(segment);
    if (slot < m.aliases.never_used)
        return const_cast<BYTE*>(m.aliases.base[slot]);
    misuse("a copy through a segment that nobody allocated");
    return m.base(scratch_segment);
}

std::uint16_t far_segment(const void* p) {
    Memory& m = memory();
    if (!m.holds(p)) {
        auto segment =
            first_segment + arena_segments + m.aliases.split(static_cast<const BYTE*>(p));
        return static_cast<std::uint16_t>(segment);
    }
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

// The lowest free segment whose quarantine is over; the lowest free one at all when every
// free one is still in quarantine.
std::uint16_t free_heap_segment() {
    Memory& m = memory();
    std::uint16_t fallback = 0;
    for (std::uint16_t segment = first_heap_segment; in_arena(segment); ++segment) {
        const HeapBlock& b = m.block(segment);
        if (segment == video_segment || b.in_use)
            continue;
        if (b.freed_at == 0 || m.frees - b.freed_at >= free_quarantine)
            return segment;
        if (!fallback)
            fallback = segment;
    }
    return fallback;
}

void* heap_block(std::uint64_t bytes) {
    Memory& m = memory();
    if (bytes > segment_size || bytes > m.heap_limit - m.heap_in_use)
        return nullptr;
    if (bytes == 0) // distinct addresses, none of whose bytes belongs to it
        return m.base(scratch_segment) + m.empty_blocks++;
    std::uint16_t segment = free_heap_segment();
    if (!segment)
        return nullptr;
    m.block(segment) = {true, static_cast<std::uint32_t>(bytes), 0};
    m.heap_in_use += static_cast<std::uint32_t>(bytes);
    m.heap_peak = std::max(m.heap_peak, m.heap_in_use);
    BYTE* block = m.base(segment);
    poison(block, bytes, false);
    return block;
}

void* filled(void* block, std::uint64_t bytes, BYTE fill) {
    if (block)
        std::memset(block, fill, bytes);
    return block;
}

} // namespace

void* farmalloc(std::uint32_t bytes) {
    return filled(heap_block(bytes), bytes, stale_heap_byte);
}

void* farcalloc(std::uint32_t units, std::uint32_t unit_size) {
    std::uint64_t bytes = std::uint64_t{units} * unit_size;
    return filled(heap_block(bytes), bytes, 0);
}

void* farmalloc_unfilled(std::uint32_t bytes) {
    return heap_block(bytes);
}

void farfree(void* block) {
    Memory& m = memory();
    if (!block || (m.holds(block) && m.distance(block) >> 16 == 0))
        return; // nothing, or a block of no bytes
    auto segment = static_cast<std::uint16_t>(first_segment + (m.distance(block) >> 16));
    if (!m.holds(block) || (m.distance(block) & 0xFFFF) != 0 || !is_heap_segment(segment) ||
        !m.block(segment).in_use) {
        misuse("farfree of something that is not a far heap block");
        return;
    }
    // Its pages stay committed: the next block takes the lowest free segment, most often one
    // freed before, and finds them without a page fault.
    HeapBlock& b = m.block(segment);
    m.heap_in_use -= b.bytes;
    poison(block, b.bytes);
    b = {false, 0, ++m.frees};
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
    BYTE* room = m.base(data_segment_number) + start;
    poison(room, bytes, false);
    return room;
}

} // namespace pc
