// GNU Unifont's glyphs as Debian ships them (/usr/share/unifont/unifont.hex): one line per
// code point, "XXXX:" and 32 hex digits (8 x 16) or 64 (16 x 16), rows top first, bit 7 of
// each byte the leftmost pixel.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace unifont {

using Glyph = std::vector<std::uint8_t>; // 16 or 32 bytes

// The glyphs of the code points from first to last that the file holds; ends the program
// with a message when the file cannot be read.
std::map<char32_t, Glyph> load(const std::string& path, char32_t first, char32_t last);

// Whether pixel (x, y) of a glyph is ink.
bool ink(const Glyph& g, int x, int y);

} // namespace unifont
