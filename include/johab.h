// Korean texts are stored in the Johab code. They are written in the source in Hangul (UTF-8)
// and converted while compiling: johab::text(u8"한글") holds the bytes D0 65 8B 69 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace johab {

// Johab's field values, by the Unicode order of the jamo. Field value 1 (2 for the vowel) is
// the filler of an absent jamo.
constexpr std::uint8_t initial_fields[19] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                             12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::uint8_t vowel_fields[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                           18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr std::uint8_t final_fields[28] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 12, 13, 14, 15, 16, 17, 19, 20, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29};

constexpr char32_t first_syllable = 0xAC00;
constexpr char32_t last_syllable = 0xD7A3;

// The two-byte code of a precomposed syllable, U+AC00 to U+D7A3.
constexpr std::uint16_t syllable(char32_t c) {
    if (c < first_syllable || c > last_syllable)
        throw "not a precomposed Hangul syllable";
    unsigned index = static_cast<unsigned>(c - first_syllable);
    return static_cast<std::uint16_t>(0x8000 | initial_fields[index / 588] << 10 |
                                      vowel_fields[index / 28 % 21] << 5 |
                                      final_fields[index % 28]);
}

// A text of ASCII characters and Hangul syllables, in Johab, zero-terminated (and padded with
// zeros to the size of its UTF-8 form).
template <std::size_t N> constexpr std::array<char, N> text(const char8_t (&utf8)[N]) {
    std::array<char, N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        char32_t c = utf8[i];
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
            ++i;
            continue;
        }
        if ((c & 0xF0) != 0xE0 || i + 3 >= N)
            throw "only ASCII and Hangul syllables have a Johab form here";
        c = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
        std::uint16_t code = syllable(c);
        out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code & 0xFF);
        i += 3;
    }
    return out;
}

} // namespace johab
