/*
 * Loads the hex font's text into glyph bytes keyed by code point and tests single pixels, the byte
 * count alone telling the row width.
 */
#include "unifont.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace unifont {

std::map<char32_t, Glyph> load(const std::string& path, char32_t first, char32_t last) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::map<char32_t, Glyph> glyphs;
    std::string line;
    while (std::getline(in, line)) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        auto code = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        std::string digits = line.substr(colon + 1);
        // Only glyphs of 16 or 32 bytes pass, which ink relies on; a trailing carriage return
        // would make the line be skipped.
        if (code < first || code > last || (digits.size() != 32 && digits.size() != 64))
            continue;
        Glyph g;
        for (std::size_t i = 0; i < digits.size(); i += 2)
            g.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        glyphs[code] = g;
    }
    return glyphs;
}

bool ink(const Glyph& g, int x, int y) {
    // One or two bytes a row: in a 32-byte glyph, pixel (10, 3) is in byte 3 * 2 + 1 = 7, shifted
    // right by 5.
    std::size_t bytes_per_row = g.size() / 16;
    return g[static_cast<std::size_t>(y) * bytes_per_row + static_cast<std::size_t>(x / 8)] >>
               (7 - x % 8) &
           1;
}

} // namespace unifont
