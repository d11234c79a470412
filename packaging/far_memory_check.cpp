// Far memory as another program meets it, built against an install: a split pair kept through
// tens of thousands of other splits still copies its own bytes; with "overflow" or
// "after-free" it makes that mistake on a far block, for AddressSanitizer to report.

#include <taviro/pc.h>
#include <taviro/vga256.h>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr std::uint16_t block_bytes = 100;
constexpr int other_splits = 60000; // under the 61,439 after which an alias may be given again

int keep_a_pair() {
    std::vector<BYTE> mine(1000);
    std::iota(mine.begin(), mine.end(), BYTE{7});
    std::uint16_t segment = pc::far_segment(mine.data()), offset = pc::far_offset(mine.data());

    // Each copy splits two distinct pointers of another object.
    std::vector<BYTE> others(other_splits);
    for (int i = 0; i + 1 < other_splits; i += 2)
        smemtosmem(&others[i], &others[i + 1], 1);

    std::vector<BYTE> copy(mine.size());
    memtomem(pc::far_segment(copy.data()), pc::far_offset(copy.data()), segment, offset,
             static_cast<std::uint16_t>(copy.size()), 0);
    if (copy != mine) {
        std::fprintf(stderr, "far_memory_check: the kept pair no longer reaches its bytes\n");
        return 1;
    }
    std::printf("far_memory_check: the kept pair copied its own %zu bytes\n", copy.size());
    return 0;
}

// Stores one byte through a volatile pointer, so that the compiler keeps the mistake.
void store(BYTE* at) {
    *static_cast<volatile BYTE*>(at) = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return keep_a_pair();
    auto* block = static_cast<BYTE*>(pc::farmalloc(block_bytes));
    if (std::strcmp(argv[1], "overflow") == 0) {
        store(block + block_bytes);
    } else if (std::strcmp(argv[1], "after-free") == 0) {
        pc::farfree(block);
        store(block);
    } else {
        std::fprintf(stderr, "usage: far_memory_check [overflow|after-free]\n");
        return 2;
    }
    std::printf("far_memory_check: %s went unseen\n", argv[1]);
    return 0;
}
