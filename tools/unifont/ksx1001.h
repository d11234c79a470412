// The 2,350 Hangul syllables of KS X 1001 (EUC-KR B0A1 to C8FE), by glibc's iconv.
#pragma once

#include <vector>

namespace unifont {

std::vector<char32_t> ksx1001_syllables();

} // namespace unifont
