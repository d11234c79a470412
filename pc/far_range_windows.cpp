// Windows commits no page by itself: the range is reserved, and an access to a page of it not
// yet committed faults into a handler that commits its 64 KiB and lets the access run again.
// Every file read into far memory follows a fill of its block, so no system call meets a page
// before the program has touched it.

#include "far_range.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace pc {
namespace {

constexpr std::uintptr_t granule = 0x10000;
std::uintptr_t range_begin = 0, range_bytes = 0;

LONG CALLBACK commit_on_first_touch(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::uintptr_t at = record.ExceptionInformation[1] - range_begin;
    if (at >= range_bytes)
        return EXCEPTION_CONTINUE_SEARCH;
    void* page = reinterpret_cast<void*>(range_begin + at / granule * granule);
    return VirtualAlloc(page, granule, MEM_COMMIT, PAGE_READWRITE) ? EXCEPTION_CONTINUE_EXECUTION
                                                                   : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void* reserve_far_range(std::size_t bytes) {
    void* range = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!range) {
        errno = ENOMEM;
        return nullptr;
    }
    range_begin = reinterpret_cast<std::uintptr_t>(range);
    range_bytes = bytes;
    AddVectoredExceptionHandler(1, commit_on_first_touch);
    return range;
}

} // namespace pc
