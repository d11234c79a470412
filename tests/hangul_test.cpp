// The Hangul text renderer: Johab composition, font loading, glyph drawing and text output.

#include "johab.h"
#include "vga256.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

// --- Composition --------------------------------------------------------------------------

struct Pieces {
    const char* what;
    std::string bytes; // lead and trail
    std::int16_t offsets[3];
};

TEST(Composition, ChoosesGlyphsAndSetsByTheNeighbours) {
    constexpr auto ga = johab::text(u8"가"), han = johab::text(u8"한"), geul = johab::text(u8"글"),
                   ui = johab::text(u8"의");
    const Pieces cases[] = {
        {"ga", {ga[0], ga[1]}, {32, 32, -1}},
        {"han", {han[0], han[1]}, {3808, 2144, 128}},
        {"geul", {geul[0], geul[1]}, {3872, 2016, 2944}},
        {"ui", {ui[0], ui[1]}, {2304, 1344, -1}},
        {"lone final letter", "\x84\x44", {-1, -1, 96}},
        {"lone vowel letter", "\x84\x61", {-1, 736, -1}},
        {"0xD4 lead whose fields would draw", "\xD4\x65", {-1, -1, -1}},
        {"lead paired with the terminating zero", std::string("\xD0\0", 2), {608, -1, -1}},
        {"lead with low bits paired with zero", std::string("\x8B\0", 2), {32, -1, -1}},
        {"symbol area: no initial, vowel and final drawn", "\xD9\x65", {-1, 2336, 1024}},
    };
    for (const Pieces& c : cases) {
        std::int16_t got[3] = {7, 7, 7};
        hanpieces(static_cast<BYTE>(c.bytes[0]), static_cast<BYTE>(c.bytes[1]), got);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[k], c.offsets[k]) << c.what << ", piece " << k;
    }
}

// Every syllable's pieces are its own jamo: glyph indices follow the Unicode jamo order.
TEST(Composition, EverySyllableDrawsItsOwnJamo) {
    for (char32_t c = johab::first_syllable; c <= johab::last_syllable; ++c) {
        unsigned index = static_cast<unsigned>(c - johab::first_syllable);
        int initial = index / 588, vowel = index / 28 % 21, final = index % 28;
        std::uint16_t code = johab::syllable(c);
        std::int16_t got[3];
        hanpieces(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code), got);
        ASSERT_EQ(got[0] % 640 / 32, initial + 1) << std::hex << code;
        ASSERT_EQ(got[1] % 704 / 32, vowel + 1) << std::hex << code;
        if (final == 0)
            ASSERT_EQ(got[2], -1) << std::hex << code;
        else
            ASSERT_EQ(got[2] % 896 / 32, final) << std::hex << code;
    }
}

TEST(Johab, SyllablesMatchTheSystemConverter) {
    iconv_t cd = iconv_open("JOHAB", "UCS-4");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (char32_t c = johab::first_syllable; c <= johab::last_syllable; ++c) {
        char in[4] = {0, 0, static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        char out[4] = {};
        char *inp = in, *outp = out;
        std::size_t inleft = sizeof in, outleft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1));
        ASSERT_EQ(sizeof out - outleft, 2u);
        std::uint16_t expected =
            static_cast<std::uint16_t>(static_cast<BYTE>(out[0]) << 8 | static_cast<BYTE>(out[1]));
        ASSERT_EQ(johab::syllable(c), expected) << std::hex << static_cast<unsigned>(c);
    }
    iconv_close(cd);
    constexpr auto hangul = johab::text(u8"A 한글");
    EXPECT_EQ(std::string(hangul.data()), "A \xD0\x65\x8B\x69");
}

} // namespace
