// Far memory: segments of 65,536 bytes each, so that a segment:offset address always lands
// in memory the program owns.

#include "pc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

namespace pc {
namespace {

struct Segment {
    std::unique_ptr<BYTE[]> bytes;
    std::uint32_t requested = 0; // far heap blocks only
};

// Far heap blocks are handed out from this paragraph on; the data segment sits below it and
// the video segment above.
constexpr std::uint16_t data_segment_number = 0x1000;
constexpr std::uint16_t first_heap_segment = 0x2000;
constexpr BYTE stale_heap_byte = 0xA5;

struct Memory {
    std::map<std::uint16_t, Segment> segments;
    std::map<const BYTE*, std::uint16_t> by_base; // segment base address -> segment number
    // Block copies split the same few addresses again and again.
    const std::pair<const BYTE* const, std::uint16_t>* last_owner = nullptr;
    std::unique_ptr<BYTE[]> scratch = std::make_unique<BYTE[]>(segment_size);
    // Most far accesses go to the screen.
    BYTE* video = add(video_segment, 0, 0);
    std::uint32_t heap_in_use = 0;
    std::uint32_t heap_peak = 0;
    std::uint32_t heap_limit = std::numeric_limits<std::uint32_t>::max();
    std::size_t data_used = 0;

    // A new segment, every byte set to fill.
    BYTE* add(std::uint16_t number, std::uint32_t requested, BYTE fill) {
        Segment& s = segments[number];
        s.bytes.reset(new BYTE[segment_size]); // not zeroed: filled below
        std::memset(s.bytes.get(), fill, segment_size);
        s.requested = requested;
        by_base[s.bytes.get()] = number;
        return s.bytes.get();
    }
};

Memory& memory() {
    static Memory m;
    return m;
}

// The segment whose 65,536 bytes hold p, or none.
const std::pair<const BYTE* const, std::uint16_t>* owner(const void* p) {
    Memory& m = memory();
    const BYTE* b = static_cast<const BYTE*>(p);
    auto holds = [b](const auto* segment) {
        return segment && b >= segment->first && b < segment->first + segment_size;
    };
    if (holds(m.last_owner))
        return m.last_owner;
    auto it = m.by_base.upper_bound(b);
    if (it == m.by_base.begin() || !holds(&*std::prev(it)))
        return nullptr;
    m.last_owner = &*std::prev(it);
    return m.last_owner;
}

} // namespace

BYTE* segment_base(std::uint16_t segment) {
    Memory& m = memory();
    if (segment == video_segment)
        return m.video;
    auto it = m.segments.find(segment);
    return it == m.segments.end() ? m.scratch.get() : it->second.bytes.get();
}

std::uint16_t far_segment(const void* p) {
    auto* o = owner(p);
    return o ? o->second : 0;
}

std::uint16_t far_offset(const void* p) {
    auto* o = owner(p);
    return o ? static_cast<std::uint16_t>(static_cast<const BYTE*>(p) - o->first) : 0;
}

BYTE* far_join(std::uint16_t segment, std::uint16_t offset) {
    return segment_base(segment) + offset;
}

namespace {

void* heap_block(std::uint64_t bytes, BYTE fill) {
    Memory& m = memory();
    if (bytes > segment_size || bytes > m.heap_limit - m.heap_in_use)
        return nullptr;
    std::uint16_t number = first_heap_segment;
    while (m.segments.count(number) || number == video_segment)
        ++number;
    BYTE* block = m.add(number, static_cast<std::uint32_t>(bytes), fill);
    m.heap_in_use += static_cast<std::uint32_t>(bytes);
    m.heap_peak = std::max(m.heap_peak, m.heap_in_use);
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
    auto it = m.by_base.find(static_cast<const BYTE*>(block));
    if (it == m.by_base.end() || it->second < first_heap_segment || it->second == video_segment)
        return;
    auto seg = m.segments.find(it->second);
    m.heap_in_use -= seg->second.requested;
    if (m.last_owner == &*it)
        m.last_owner = nullptr;
    m.by_base.erase(it);
    m.segments.erase(seg);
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
    if (!m.segments.count(data_segment_number))
        m.add(data_segment_number, 0, 0);
    std::size_t start = (m.data_used + alignment - 1) / alignment * alignment;
    if (start + bytes > segment_size)
        return nullptr;
    m.data_used = start + bytes;
    return m.segments[data_segment_number].bytes.get() + start;
}

} // namespace pc
