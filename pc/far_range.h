// The address range of far memory, reserved from the system, its pages committed only as they
// are first touched.
#pragma once

#include <cstddef>

namespace pc {

// The range's first byte, or nullptr with errno set when the system cannot reserve it.
void* reserve_far_range(std::size_t bytes);

} // namespace pc
