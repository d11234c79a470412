// An anonymous map without reserved swap: the kernel commits each page at its first touch.

#include "far_range.h"

#include <sys/mman.h>

namespace pc {

void* reserve_far_range(std::size_t bytes) {
    void* range = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return range == MAP_FAILED ? nullptr : range;
}

} // namespace pc
