// Korean texts are stored in the Johab code. They are written in the source in Hangul (UTF-8)
// and converted while compiling: johab::text(u8"한글") holds the bytes D0 65 8B 69 0; text known
// only at run time goes through johab::from_utf8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace johab {

// Johab's five-bit field values, indexed by a jamo's place in Unicode's order (19 initials,
// 21 vowels, 28 finals with index 0 for "no final"). Field value 1 (2 for the vowel) is the
// filler of an absent jamo. A code is 1, then the initial's, the vowel's and the final's field:
// 1iiiiivvvvvfffff, high byte first in a text.
constexpr std::uint8_t initial_fields[19] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                             12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::uint8_t vowel_fields[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                           18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr std::uint8_t final_fields[28] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                           15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// The precomposed syllables, 가 to 힣: all 11,172 have a Johab code.
constexpr char32_t first_syllable = 0xAC00;
constexpr char32_t last_syllable = 0xD7A3;

// The two-byte code of a precomposed syllable. Any other character does not compile in a
// constant expression and throws std::invalid_argument at run time; code() answers 0 instead.
constexpr std::uint16_t syllable(char32_t c) {
    if (c < first_syllable || c > last_syllable)
        throw std::invalid_argument("not a precomposed Hangul syllable");
    unsigned index = static_cast<unsigned>(c - first_syllable);
    return static_cast<std::uint16_t>(0x8000 | initial_fields[index / 588] << 10 |
                                      vowel_fields[index / 28 % 21] << 5 |
                                      final_fields[index % 28]);
}

// The compatibility letters, the jamo standing alone: consonants ㄱ to ㅎ, then vowels ㅏ to ㅣ.
constexpr char32_t first_letter = 0x3131; // ㄱ
constexpr char32_t last_letter = 0x3163;  // ㅣ

// Their codes, ㄱ to ㅣ in Unicode order: a consonant that can begin a syllable
// is coded as an initial with the fillers, a double final (ㄳ, ㄵ, ...) as a final, a vowel as
// a vowel.
constexpr std::uint16_t letter_codes[last_letter - first_letter + 1] = {
    0x8841, 0x8C41, 0x8444, 0x9041, 0x8446, 0x8447, 0x9441, 0x9841, 0x9C41, 0x844A, 0x844B,
    0x844C, 0x844D, 0x844E, 0x844F, 0x8450, 0xA041, 0xA441, 0xA841, 0x8454, 0xAC41, 0xB041,
    0xB441, 0xB841, 0xBC41, 0xC041, 0xC441, 0xC841, 0xCC41, 0xD041, 0x8461, 0x8481, 0x84A1,
    0x84C1, 0x84E1, 0x8541, 0x8561, 0x8581, 0x85A1, 0x85C1, 0x85E1, 0x8641, 0x8661, 0x8681,
    0x86A1, 0x86C1, 0x86E1, 0x8741, 0x8761, 0x8781, 0x87A1,
};

// The two-byte code of a Hangul syllable or letter; 0 for any other character (ASCII has no
// two-byte code: it stands in a text as its own byte).
constexpr std::uint16_t code(char32_t c) {
    if (c >= first_syllable && c <= last_syllable)
        return syllable(c);
    if (c >= first_letter && c <= last_letter)
        return letter_codes[c - first_letter];
    return 0;
}

// The next character of the n bytes of UTF-8 text s from byte i on (i < n), i moved past it;
// -1 (i unmoved) where the bytes there are not UTF-8, are a longer form than the character
// needs (C1 81 is no "A"), or run past n.
template <class Char>
constexpr std::int32_t next_character(const Char* s, std::size_t n, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t lead = byte(i);
    int length = lead < 0x80             ? 1
                 : (lead & 0xE0) == 0xC0 ? 2
                 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (length == 0 || i + length > n)
        return -1;
    std::int32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return -1;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    constexpr std::int32_t shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < shortest[length])
        return -1;
    i += length;
    return c;
}

// A text of ASCII characters and Hangul syllables and letters, in Johab, zero-terminated (and
// padded with zeros to the size of its UTF-8 form, which is never shorter), for hanxy's format
// and the other text routines: `static constexpr auto t = johab::text(u8"한글");` then
// `hanxy(x, y, 0, "%s", t.data())`. Any other character, or bytes that are not UTF-8, do not
// compile.
template <std::size_t N> constexpr std::array<char, N> text(const char8_t (&utf8)[N]) {
    std::array<char, N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        std::int32_t c = next_character(utf8, N - 1, i);
        if (c < 0)
            throw "not UTF-8";
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
            continue;
        }
        std::uint16_t johab = code(static_cast<char32_t>(c));
        if (johab == 0)
            throw "only ASCII and Hangul syllables and letters have a Johab form here";
        out[o++] = static_cast<char>(johab >> 8);
        out[o++] = static_cast<char>(johab & 0xFF);
    }
    return out;
}

// The same at run time, for text a program reads or receives; no terminator is added beyond
// std::string's own. A character without a Johab form here, or bytes that are not UTF-8, throw
// std::invalid_argument naming the first of them and its byte offset.
inline std::string from_utf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t at = i;
        std::int32_t c = next_character(utf8.data(), utf8.size(), i);
        char name[64];
        if (c < 0) {
            std::snprintf(name, sizeof name, "not UTF-8 at byte %zu", at);
            throw std::invalid_argument(name);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        std::uint16_t johab = code(static_cast<char32_t>(c));
        if (johab == 0) {
            std::snprintf(name, sizeof name, "U+%04X at byte %zu has no Johab form",
                          static_cast<unsigned>(c), at);
            throw std::invalid_argument(name);
        }
        out += static_cast<char>(johab >> 8);
        out += static_cast<char>(johab & 0xFF);
    }
    return out;
}

} // namespace johab
