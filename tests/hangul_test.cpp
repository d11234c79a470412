// The Hangul text renderer: Johab composition, font loading, glyph drawing and text output,
// with fonts whose every glyph tells by its bits which block and offset it came from.

#include "test_support.h"

#include "headless.h"
#include "johab.h"
#include "pc.h"
#include "vga.h"
#include "vga256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// --- Test fonts ---------------------------------------------------------------------------
// Piece k (0 initial, 1 vowel, 2 final) inks rows 5k to 5k + 4 only, so the three pieces of a
// syllable can be read back apart: left byte glyph number + 1, right byte 0x80 | (k + 1).
// An ASCII glyph of code c holds c in rows 0 to 14 and nothing in row 15.

constexpr int block_sizes[3] = {5120, 2816, 3584};

// The blocks hold 160, 88 and 112 glyphs, so the glyph number + 1 fits a byte and is never 0. For
// example, glyph 3 of the vowels has 0x04 and 0x82 in rows 5 to 9 and nothing elsewhere. The
// number counts through all the sets of a block, so it also tells which set was used.
std::vector<BYTE> hangul_font() {
    std::vector<BYTE> font;
    for (int k = 0; k < 3; ++k)
        for (int n = 0; n < block_sizes[k] / 32; ++n)
            for (int row = 0; row < 16; ++row) {
                bool ink = row >= 5 * k && row < 5 * k + 5;
                font.push_back(ink ? static_cast<BYTE>(n + 1) : 0);
                font.push_back(ink ? static_cast<BYTE>(0x80 | (k + 1)) : 0);
            }
    return font;
}

// Holds codes 32 to 127, 96 * 16 = 1536 bytes. The space has ink here too (0x20), so that a drawn
// space can be told from no drawing at all.
std::vector<BYTE> ascii_font() {
    std::vector<BYTE> font;
    for (int c = 32; c < 128; ++c)
        for (int row = 0; row < 16; ++row)
            font.push_back(row < 15 ? static_cast<BYTE>(c) : 0);
    return font;
}

class Fonts : public ::testing::Test {
  protected:
    void SetUp() override {
        displays::headless::reset();
        setvmode(0x13);
        dir = scratch_folder("hangul_test").string();
        write_file(hangul_path(), hangul_font());
        write_file(ascii_path(), ascii_font());
    }
    void TearDown() override {
        hanend();
        std::filesystem::remove_all(dir);
        std::filesystem::remove(dir + ".out");
    }
    std::string hangul_path() const { return dir + "/hangulg.fnt"; }
    std::string ascii_path() const { return dir + "/ascii0.fnt"; }
    void load() { inithan(hangul_path().c_str(), ascii_path().c_str()); }

    const BYTE* screen = pc::frame_buffer();
    BYTE at(int x, int y) const { return screen[y * 320 + x]; }
    // Eight screen pixels from (x, y), every scale-th, as a glyph byte (ink is any colour but 0).
    BYTE byte_at(int x, int y, int scale = 1) const {
        // The leftmost pixel becomes bit 7: ink at x + 1 and x + 7 gives 0x41. With a scale of 2,
        // every second pixel is read, which undoes the enlargement.
        BYTE b = 0;
        for (int i = 0; i < 8; ++i)
            b = static_cast<BYTE>(b << 1 | (at(x + i * scale, y) != 0));
        return b;
    }
    // The block offsets of the three pieces drawn in the cell at (x, y); -1 where none is.
    std::array<int, 3> pieces_at(int x, int y, int scale = 1) const {
        std::array<int, 3> offsets{};
        for (int k = 0; k < 3; ++k) {
            // Row 5k is the first of the rows that piece k inks, and the other two pieces have
            // none there, so one row is enough to identify it.
            int row = y + 5 * k * scale;
            BYTE left = byte_at(x, row, scale), right = byte_at(x + 8 * scale, row, scale);
            // Undoes the marking of the test font: left 2 with right 0x81 is glyph 1 of the
            // initials, offset 32. The value -2 stands for ink without the mark of piece k; no
            // expected value uses it, so such a drawing fails the comparison.
            offsets[k] = left == 0 && right == 0                      ? -1
                         : right == static_cast<BYTE>(0x80 | (k + 1)) ? (left - 1) * 32
                                                                      : -2;
        }
        return offsets;
    }
    int inked() const {
        return static_cast<int>(std::count_if(screen, screen + 64000, [](BYTE b) { return b; }));
    }

    std::string dir;
};

// --- Composition --------------------------------------------------------------------------

struct Pieces {
    // Names the case in failure messages.
    const char* what;
    std::string bytes; // lead and trail
    // Byte offsets into the initial, vowel and final block in that order, or -1 where nothing is
    // to be drawn.
    std::array<int, 3> offsets;
};

// One table for two tests: the composition alone and the same bytes drawn through hanxy. An offset
// is set * set size + glyph * 32, so "han" starts with 3808 = 5 * 640 + 19 * 32. The texts with a
// zero trail byte are built with their length, since the zero would otherwise end them.
const std::vector<Pieces>& composition_cases() {
    static constexpr auto ga = johab::text(u8"가"), han = johab::text(u8"한"),
                          geul = johab::text(u8"글"), ui = johab::text(u8"의");
    static const std::vector<Pieces> cases = {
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
    return cases;
}

TEST(Composition, ChoosesGlyphsAndSetsByTheNeighbours) {
    for (const Pieces& c : composition_cases()) {
        // The 7 is no possible offset, as those are multiples of 32 or -1, so a piece that is left
        // unset is noticed.
        std::int16_t got[3] = {7, 7, 7};
        hanpieces(static_cast<BYTE>(c.bytes[0]), static_cast<BYTE>(c.bytes[1]), got);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[k], c.offsets[k]) << c.what << ", piece " << k;
    }
}

// The sets by the vowel, one row per vowel index 0 to 21 (its Johab field beside it): the
// initial consonant's set without and with a final consonant, and the final consonant's set.
TEST(Composition, SetsFollowTheVowelTable) {
    // The field numbers have gaps (8, 9, 16, 17, 24 and 25), so the vowel index cannot be computed
    // by taking a constant off the field.
    struct Row {
        int field, initial_alone, initial_with_final, final_set;
    } rows[] = {
        {2, 0, 0, 0},  {3, 0, 5, 0},  {4, 0, 5, 2},  {5, 0, 5, 0},  {6, 0, 5, 2},  {7, 0, 5, 1},
        {10, 0, 5, 2}, {11, 0, 5, 1}, {12, 0, 5, 2}, {13, 1, 6, 3}, {14, 3, 7, 0}, {15, 3, 7, 2},
        {18, 3, 7, 1}, {19, 1, 6, 3}, {20, 2, 6, 3}, {21, 4, 7, 1}, {22, 4, 7, 2}, {23, 4, 7, 1},
        {26, 2, 6, 3}, {27, 1, 6, 3}, {28, 3, 7, 1}, {29, 0, 5, 1},
    };
    for (const Row& r : rows) {
        // Initial ㄴ (field 4), then no final (field 1) or ㄱ (field 2).
        auto pieces = [&](int final_field) {
            // A Johab code is the top bit and three fields of five bits. Vowel field 3 with final
            // field 1 gives 0x8000 + 0x1000 + 0x60 + 1 = 0x9061.
            int code = 0x8000 | 4 << 10 | r.field << 5 | final_field;
            std::array<std::int16_t, 3> got{};
            hanpieces(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code), got.data());
            return got;
        };
        auto alone = pieces(1), with_final = pieces(2);
        // Dividing an offset by the size of a set gives the set, and the remainder gives the place
        // in it. ㄱ is the first final, so its remainder is 32, one glyph past the blank.
        EXPECT_EQ(alone[0] / 640, r.initial_alone) << "vowel field " << r.field;
        EXPECT_EQ(with_final[0] / 640, r.initial_with_final) << "vowel field " << r.field;
        EXPECT_EQ(with_final[2] / 896, r.final_set) << "vowel field " << r.field;
        EXPECT_EQ(with_final[2] % 896, 32) << "vowel field " << r.field;
    }
}

// The glyph sets of every initial, vowel and final-or-none, read from the rules' own tables as
// written, jamo by jamo, in the jamo order of the font: each vowel gives the initial consonant's
// set without and with a final and the final consonant's set; each initial consonant gives the
// vowel's set without and with a final.
struct VowelSets {
    const char* jamo;
    int initial_alone, initial_with_final, final_set;
};
constexpr VowelSets vowel_sets[] = {
    {"ㅏ", 0, 5, 0}, {"ㅐ", 0, 5, 2}, {"ㅑ", 0, 5, 0}, {"ㅒ", 0, 5, 2}, {"ㅓ", 0, 5, 1},
    {"ㅔ", 0, 5, 2}, {"ㅕ", 0, 5, 1}, {"ㅖ", 0, 5, 2}, {"ㅗ", 1, 6, 3}, {"ㅘ", 3, 7, 0},
    {"ㅙ", 3, 7, 2}, {"ㅚ", 3, 7, 1}, {"ㅛ", 1, 6, 3}, {"ㅜ", 2, 6, 3}, {"ㅝ", 4, 7, 1},
    {"ㅞ", 4, 7, 2}, {"ㅟ", 4, 7, 1}, {"ㅠ", 2, 6, 3}, {"ㅡ", 1, 6, 3}, {"ㅢ", 3, 7, 1},
    {"ㅣ", 0, 5, 1},
};
struct InitialSets {
    const char* jamo;
    int vowel_alone, vowel_with_final;
};
constexpr InitialSets initial_sets[] = {
    {"ㄱ", 0, 2}, {"ㄲ", 1, 3}, {"ㄴ", 1, 3}, {"ㄷ", 1, 3}, {"ㄸ", 1, 3},
    {"ㄹ", 1, 3}, {"ㅁ", 1, 3}, {"ㅂ", 1, 3}, {"ㅃ", 1, 3}, {"ㅅ", 1, 3},
    {"ㅆ", 1, 3}, {"ㅇ", 1, 3}, {"ㅈ", 1, 3}, {"ㅉ", 1, 3}, {"ㅊ", 1, 3},
    {"ㅋ", 0, 2}, {"ㅌ", 1, 3}, {"ㅍ", 1, 3}, {"ㅎ", 1, 3},
};
// Without an initial (a vowel letter alone) the vowel takes the sets of the other consonants;
// without a vowel, the initial consonant (a letter alone) takes set 0, and so does the final.
constexpr int vowel_without_initial = 1, initial_without_vowel = 0, final_without_vowel = 0;

TEST(Composition, EveryJamoTakesTheSetsItsNeighboursCallFor) {
    static_assert(std::size(vowel_sets) == 21 && std::size(initial_sets) == 19);
    for (int i = 0; i < 19; ++i)
        for (int v = 0; v < 21; ++v)
            for (int f = 0; f < 28; ++f) {
                char32_t c = johab::first_syllable + static_cast<char32_t>((i * 21 + v) * 28 + f);
                std::uint16_t code = johab::syllable(c);
                std::int16_t got[3];
                hanpieces(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code), got);
                const VowelSets& vowel = vowel_sets[v];
                const InitialSets& initial = initial_sets[i];
                std::string what =
                    std::string(initial.jamo) + " " + vowel.jamo + " final " + std::to_string(f);
                EXPECT_EQ(got[0] / 640, f ? vowel.initial_with_final : vowel.initial_alone) << what;
                EXPECT_EQ(got[1] / 704, f ? initial.vowel_with_final : initial.vowel_alone) << what;
                if (f) {
                    EXPECT_EQ(got[2] / 896, vowel.final_set) << what;
                }
            }
    // The letters alone: ㄱ to ㅎ, then ㅏ to ㅣ.
    for (char32_t c = johab::first_letter; c <= johab::last_letter; ++c) {
        std::uint16_t code = johab::code(c);
        std::int16_t got[3];
        hanpieces(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code), got);
        if (got[0] >= 0) {
            EXPECT_EQ(got[0] / 640, initial_without_vowel) << std::hex << code;
        }
        if (got[1] >= 0) {
            EXPECT_EQ(got[1] / 704, vowel_without_initial) << std::hex << code;
        }
        if (got[2] >= 0) {
            EXPECT_EQ(got[2] / 896, final_without_vowel) << std::hex << code;
        }
        EXPECT_EQ((got[0] >= 0) + (got[1] >= 0) + (got[2] >= 0), 1) << std::hex << code;
    }
}

// Every syllable's pieces are its own jamo: glyph indices follow the Unicode jamo order.
TEST(Composition, EverySyllableDrawsItsOwnJamo) {
    for (char32_t c = johab::first_syllable; c <= johab::last_syllable; ++c) {
        unsigned index = static_cast<unsigned>(c - johab::first_syllable);
        // Unicode orders the syllables by initial, vowel and final, with 21 * 28 = 588 for each
        // initial. 한 has index 10588, which splits into 18, 0 and 4.
        int initial = index / 588, vowel = index / 28 % 21, final = index % 28;
        std::uint16_t code = johab::syllable(c);
        std::int16_t got[3];
        hanpieces(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code), got);
        // The + 1 skips the blank glyph at the start of each set. The final needs none, because
        // its index 0 already means "no final".
        ASSERT_EQ(got[0] % 640 / 32, initial + 1) << std::hex << code;
        ASSERT_EQ(got[1] % 704 / 32, vowel + 1) << std::hex << code;
        if (final == 0)
            ASSERT_EQ(got[2], -1) << std::hex << code;
        else
            ASSERT_EQ(got[2] % 896 / 32, final) << std::hex << code;
    }
}

// Uses iconv as an independent reference for each letter and syllable, so a shared mistake in the
// table and the tests above would show here.
TEST(Johab, SyllablesAndLettersMatchTheSystemConverter) {
    iconv_t cd = iconv_open("JOHAB", "UCS-4");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::vector<char32_t> hangul;
    for (char32_t c = johab::first_letter; c <= johab::last_letter; ++c)
        hangul.push_back(c);
    for (char32_t c = johab::first_syllable; c <= johab::last_syllable; ++c)
        hangul.push_back(c);
    for (char32_t c : hangul) {
        // UCS-4 is read with the high byte first. The upper two bytes are 0 because all these
        // characters lie below U+10000.
        char in[4] = {0, 0, static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        char out[4] = {};
        char *inp = in, *outp = out;
        // iconv moves the pointers and lowers the counts as it goes, so they are set up anew for
        // each character.
        std::size_t inleft = sizeof in, outleft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1));
        // What was used of the output space must be two bytes: a single lead and trail.
        ASSERT_EQ(sizeof out - outleft, 2u);
        std::uint16_t expected =
            static_cast<std::uint16_t>(static_cast<BYTE>(out[0]) << 8 | static_cast<BYTE>(out[1]));
        ASSERT_EQ(johab::code(c), expected) << std::hex << static_cast<unsigned>(c);
    }
    iconv_close(cd);
    // The same text is converted at compile time and at run time, and both must agree. ASCII stays
    // one byte a character.
    constexpr auto text = johab::text(u8"A 한글 ㅋㄳ");
    EXPECT_EQ(std::string(text.data()), "A \xD0\x65\x8B\x69 \xC4\x41\x84\x44");
    EXPECT_EQ(johab::from_utf8("A 한글 ㅋㄳ"), std::string(text.data()));
}

// At run time: what has no Johab form, or is not UTF-8, is named with where it stands.
TEST(Johab, FromUtf8NamesTheFirstCharacterWithoutAJohabForm) {
    EXPECT_EQ(johab::from_utf8(""), "");
    // The literal is split because a hexadecimal escape takes in all the digits that follow, and
    // "\x611" would be read as one number.
    EXPECT_EQ(johab::from_utf8("ㅏ1"), "\x84\x61"
                                       "1");
    // The byte positions count from 0 and in bytes, so what follows 가 is at 3. The cases include
    // codes longer than needed, such as C1 81, which are not UTF-8, and the lowest valid code of
    // each length (C2 80, E0 A0 80, F0 90 80 80), which are decoded and then named as characters.
    struct Case {
        const char* text;
        const char* named;
    } cases[] = {
        {"가日本", "U+65E5 at byte 3 has no Johab form"},
        {"caf\xC3\xA9", "U+00E9 at byte 3 has no Johab form"},
        {"\xF0\x9F\x98\x80", "U+1F600 at byte 0 has no Johab form"},
        {"가\xEA\xB0", "not UTF-8 at byte 3"},
        {"\x80", "not UTF-8 at byte 0"},
        {"\xEA\x41\x41", "not UTF-8 at byte 0"},
        {"A\xC1\x81", "not UTF-8 at byte 1"},
        {"\xE0\x81\x81", "not UTF-8 at byte 0"},
        {"\xF0\x8F\xBF\xBF", "not UTF-8 at byte 0"},
        {"\xC2\x80", "U+0080 at byte 0 has no Johab form"},
        {"\xE0\xA0\x80", "U+0800 at byte 0 has no Johab form"},
        {"\xF0\x90\x80\x80", "U+10000 at byte 0 has no Johab form"},
    };
    for (const Case& c : cases) {
        // Written out instead of using EXPECT_THROW because the message matters here, not just the
        // type.
        try {
            johab::from_utf8(c.text);
            ADD_FAILURE() << c.named << ": nothing thrown";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.named);
        }
    }
    char32_t not_a_syllable = U'A';
    EXPECT_THROW(johab::syllable(not_a_syllable), std::invalid_argument);
}

// --- Font loading -------------------------------------------------------------------------

TEST_F(Fonts, LoadsTheBlocksAndResetsTheState) {
    // The state is set to values that loading does not use, so that each check below proves a
    // reset rather than a value left from the start.
    xposi = yposi = 99;
    xsi__ze__ = ysi__ze__ = 3;
    hancolor = 40;
    hanimgbuf.maxx = engimgbuf.maxy = 0;
    std::vector<BYTE> hangul = hangul_font(), ascii = ascii_font();
    hangul.resize(hangul.size() + 100, 0xEE); // bytes after the blocks are not read
    ascii.resize(ascii.size() + 100, 0xEE);
    write_file(hangul_path(), hangul);
    write_file(ascii_path(), ascii);
    load();
    EXPECT_EQ(xposi, 0);
    EXPECT_EQ(yposi, 0);
    EXPECT_EQ(xsi__ze__, 1);
    EXPECT_EQ(ysi__ze__, 1);
    EXPECT_EQ(hancolor, 15);
    EXPECT_EQ(hanimgbuf.maxx, 15);
    EXPECT_EQ(hanimgbuf.maxy, 15);
    EXPECT_EQ(engimgbuf.maxx, 7);
    EXPECT_EQ(engimgbuf.maxy, 15);
    // The file's three blocks follow each other at 0, 5120 and 7936, and each is loaded into a
    // block of memory of its own.
    EXPECT_TRUE(std::equal(hanfont1, hanfont1 + 5120, hangul.begin()));
    EXPECT_TRUE(std::equal(hanfont2, hanfont2 + 2816, hangul.begin() + 5120));
    EXPECT_TRUE(std::equal(hanfont3, hanfont3 + 3584, hangul.begin() + 7936));
    EXPECT_TRUE(std::equal(engfont, engfont + 1536, ascii.begin()));
    // The sum is exactly the four font blocks, so nothing else that was taken during the loading
    // is still held.
    EXPECT_EQ(pc::far_bytes_in_use(), 5120u + 2816 + 3584 + 1536);
}

TEST_F(Fonts, ShortFilesLeaveTheRestZero) {
    std::vector<BYTE> hangul = hangul_font(), ascii = ascii_font();
    // 6000 bytes fill the first block, give the second its first 880 and leave the third none at
    // all.
    hangul.resize(6000);
    ascii.resize(1000);
    write_file(hangul_path(), hangul);
    write_file(ascii_path(), ascii);
    load();
    EXPECT_TRUE(std::equal(hanfont1, hanfont1 + 5120, hangul.begin()));
    EXPECT_TRUE(std::equal(hanfont2, hanfont2 + 880, hangul.begin() + 5120));
    EXPECT_TRUE(std::all_of(hanfont2 + 880, hanfont2 + 2816, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(hanfont3, hanfont3 + 3584, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::equal(engfont, engfont + 1000, ascii.begin()));
    EXPECT_TRUE(std::all_of(engfont + 1000, engfont + 1536, [](BYTE b) { return b == 0; }));
}

// A font file of another length loads as ever, and is named in one line on standard error.
TEST_F(Fonts, FontFilesOfAnotherLengthAreNamed) {
    // The cases are a right pair, a Hangul file one byte too long and an ASCII file that is too
    // short. The text expected for the right pair is empty, so correct files must print nothing.
    struct Case {
        std::vector<BYTE> hangul, ascii;
        std::string err;
    } cases[] = {
        {hangul_font(), ascii_font(), ""},
        {hangul_font() + std::vector<BYTE>{1}, ascii_font(),
         hangul_path() + ": the font file is 11521 bytes, not 11520\n"},
        {hangul_font(), std::vector<BYTE>(1000, 1),
         ascii_path() + ": the font file is 1000 bytes, not 1536\n"},
    };
    for (const Case& c : cases) {
        write_file(hangul_path(), c.hangul);
        write_file(ascii_path(), c.ascii);
        ::testing::internal::CaptureStderr();
        load();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        // Shows that the font was loaded in spite of the message. Byte 32 is the first of glyph 1
        // and not 0 in the test font, so memory that was merely cleared would not pass.
        EXPECT_EQ(hanfont1[32], c.hangul[32]);
        hanend();
    }
}

// A second loading must not add to the memory in use, and releasing sets the pointers to null, so
// that a second release has nothing left to free.
TEST_F(Fonts, ReloadingAndReleasingTwiceKeepTheHeapRight) {
    load();
    load();
    EXPECT_EQ(pc::far_bytes_in_use(), 5120u + 2816 + 3584 + 1536);
    hanend();
    EXPECT_EQ(pc::far_bytes_in_use(), 0u);
    EXPECT_EQ(hanfont1, nullptr);
    EXPECT_EQ(hanfont2, nullptr);
    EXPECT_EQ(hanfont3, nullptr);
    EXPECT_EQ(engfont, nullptr);
    hanend();
    EXPECT_EQ(pc::far_bytes_in_use(), 0u);
}

// What the dying process leaves: the screen mode, the far heap it still holds, what it
// printed, and the opens and closes in the font directory.
std::string watched_dir;
// These are globals because report is called by the exit and takes no arguments.
std::string stdout_path;
// While it is -1, reading from it fails at once and report prints an empty list of files. Tests
// that do not ask about files leave it so.
int watch = -1;

// Registered with atexit in the dying child, so it sees the state after the renderer's own
// clean-up. It writes to standard error because that is the text EXPECT_EXIT matches.
void report() {
    // The text may still be in the buffer. It has to reach the file before the file is read back.
    std::fflush(stdout);
    std::ifstream in(stdout_path);
    std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string events;
    // The events are read in place through a pointer, so the buffer needs the alignment of the
    // structure.
    alignas(inotify_event) char buffer[4096];
    // The watch does not block: once no events are left, read returns -1 and the loop ends.
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            // Opens and closes are all that is watched, so an event that is no open is a close.
            events += (e->mask & IN_OPEN ? " open " : " close ") + std::string(e->name);
            // An event is followed by its name and padding, e->len bytes in all, so the step to
            // the next one varies.
            p += sizeof(inotify_event) + e->len;
        }
    std::fprintf(stderr, "mode %d, heap %u, printed [%s], files [%s ]\n", pc::video_mode(),
                 pc::far_bytes_in_use(), printed.c_str(), events.c_str());
}

struct Failure {
    const char* what;
    bool hangul_present, ascii_present;
    // The most the far heap may hand out; ~0u is in effect no limit.
    std::uint32_t heap_limit;
    const char* expected; // regex of the report
};

// A limit of 6000 allows the first block of 5120 but not the second, so loading fails with the
// Hangul file open. A limit of 12000 allows all 11,520 Hangul bytes but not the 1536 for ASCII.
// The events show how far the loading came, and heap 0 shows that the blocks already taken were
// given back.
TEST_F(Fonts, MissingFontsAndMemoryEndTheProgram) {
    const Failure cases[] = {
        {"no Hangul font", false, true, ~0u,
         "mode 3, heap 0, printed \\[FNT file not found or disk error!\n\\], files \\[ \\]"},
        {"no ASCII font", true, false, ~0u,
         "mode 3, heap 0, printed \\[FNT file not found or disk error!\n\\], "
         "files \\[ open hangulg.fnt close hangulg.fnt \\]"},
        {"no memory for a Hangul block", true, true, 6000,
         "mode 3, heap 0, printed \\[Not enough memory for the fonts!\n\\], files \\[ open "
         "hangulg.fnt \\]"},
        {"no memory for the ASCII block", true, true, 12000,
         "mode 3, heap 0, printed \\[Not enough memory for the fonts!\n\\], files \\[ open "
         "hangulg.fnt close hangulg.fnt open ascii0.fnt \\]"},
    };
    for (const Failure& c : cases) {
        if (!c.hangul_present)
            std::remove(hangul_path().c_str());
        if (!c.ascii_present)
            std::remove(ascii_path().c_str());
        // The block runs in a child process, so the redirection, the heap limit and the exit
        // handler end with it. The handler is registered before load, which does not return in
        // these cases.
        EXPECT_EXIT(
            {
                stdout_path = dir + ".out";
                if (!std::freopen(stdout_path.c_str(), "w", stdout))
                    std::_Exit(3); // no redirect: the expected status cannot come
                watch = inotify_init1(IN_NONBLOCK);
                inotify_add_watch(watch, dir.c_str(), IN_OPEN | IN_CLOSE);
                pc::far_set_limit(c.heap_limit);
                std::atexit(report);
                load();
            },
            ::testing::ExitedWithCode(255), c.expected)
            << c.what;
        // The files were removed in this process, not in the child, so they are put back here for
        // the next case.
        write_file(hangul_path(), hangul_font());
        write_file(ascii_path(), ascii_font());
    }
}

// A font that is no regular file fails as a missing one does, at once.
TEST_F(Fonts, AFontThatIsNoRegularFileEndsTheProgram) {
    struct Case {
        const char* what;
        bool hangul;
        // Creates the odd file at the path it is given, which must be free.
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a FIFO", true, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", false, [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a device", true,
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        std::string path = c.hangul ? hangul_path() : ascii_path();
        // The font written by SetUp must go first: a FIFO, folder or link cannot be made where a
        // file already stands.
        std::filesystem::remove(path);
        c.make(path);
        EXPECT_EXIT(
            {
                alarm(10); // an open that blocks fails instead of hanging the test
                stdout_path = dir + ".out";
                if (!std::freopen(stdout_path.c_str(), "w", stdout))
                    std::_Exit(3); // no redirect: the expected status cannot come
                std::atexit(report);
                load();
            },
            ::testing::ExitedWithCode(255),
            "mode 3, heap 0, printed \\[FNT file not found or disk error!\n\\]")
            << c.what;
        // The odd file has to be gone before the font is written again. Otherwise the bytes would
        // go into the FIFO or through the link to the device.
        std::filesystem::remove(path);
        write_file(path, c.hangul ? hangul_font() : ascii_font());
    }
}

// Text needs its fonts: without them hanxy ends as a missing font does, whatever it draws.
TEST_F(Fonts, TextWithoutFontsEndsTheProgram) {
    // A letter, a space and a syllable: both kinds of glyph, and one that leaves no ink in an
    // ordinary font but still needs the font loaded.
    const std::string texts[] = {"A", " ", {'\x88', '\x61'}};
    // There are two ways to be without fonts: never loaded, and loaded and released. The second
    // also shows that hanend leaves nothing behind that hanxy would take for a font.
    for (bool loaded_once : {false, true})
        for (const std::string& text : texts) {
            EXPECT_EXIT(
                {
                    stdout_path = dir + ".out";
                    if (!std::freopen(stdout_path.c_str(), "w", stdout))
                        std::_Exit(3); // no redirect: the expected status cannot come
                    std::atexit(report);
                    if (loaded_once)
                        load();
                    hanend();
                    hanxy(0, 0, 0, "%s", text.c_str());
                },
                ::testing::ExitedWithCode(255),
                "mode 3, heap 0, printed \\[FNT file not found or disk error!\n\\]")
                << "text " << text << (loaded_once ? ", after hanend" : ", before inithan");
        }
}

// --- Glyph drawing ------------------------------------------------------------------------

TEST_F(Fonts, PutimgDrawsInkOnlyScaledAndWhole) {
    load();
    // The first bit and the last bit of row 0 are set, so the ink is in columns 0 and 15. Column
    // 15 lies past maxx, but within the two bytes of the row.
    imgbuf record{10, 1, {0x80, 0x01, 0x00, 0x00}}; // maxx 10: two bytes a row, all 16 bits
    fill_box(0, 0, 319, 199, 7);
    putimg(20, 16, 0, &record);
    EXPECT_EQ(at(20, 16), 15);
    EXPECT_EQ(at(35, 16), 15);
    EXPECT_EQ(at(21, 16), 7); // the picture beneath shows through clear bits
    EXPECT_EQ(std::count(screen, screen + 64000, 15), 2);

    // Setting the mode again clears the screen between the parts of this test.
    setvmode(0x13);
    // Each bit becomes a block 2 wide and 3 high. Bit 15 starts at 20 + 15 * 2 = 50, and the two
    // blocks have 12 pixels together.
    xsi__ze__ = 2;
    ysi__ze__ = 3;
    putimg(20, 16, 0, &record);
    for (int y = 16; y < 19; ++y)
        for (int x : {20, 21, 50, 51})
            EXPECT_EQ(at(x, y), 15) << x << ", " << y;
    EXPECT_EQ(inked(), 12);

    imgbuf blank{15, 15, {}};
    setvmode(0x13);
    putimg(20, 16, 1, &blank);
    EXPECT_EQ(inked(), 0);
    record.bits[0] = 0xFF;
    // A scale of 0 or below in either direction draws nothing. Each direction is tried with the
    // other at 1, so one bad value is enough.
    for (std::int16_t scale : {0, -1}) {
        xsi__ze__ = scale;
        ysi__ze__ = 1;
        putimg(20, 16, 0, &record);
        xsi__ze__ = 1;
        ysi__ze__ = scale;
        putimg(20, 16, 0, &record);
    }
    EXPECT_EQ(inked(), 0);
}

// At (-4, -4) the last 12 rows and columns of the 16 x 16 image are visible, and at (316, 196) the
// first 4, which gives 144 + 16 pixels. The parts outside must not come back at the opposite edge.
TEST_F(Fonts, PutimgSkipsPixelsOffTheScreen) {
    load();
    imgbuf full{15, 15, {}};
    std::fill(std::begin(full.bits), std::end(full.bits), 0xFF);
    putimg(-4, -4, 0, &full);
    putimg(316, 196, 0, &full);
    EXPECT_EQ(inked(), 12 * 12 + 4 * 4);
    EXPECT_EQ(at(11, 11), 15);
    EXPECT_EQ(at(12, 12), 0);
    EXPECT_EQ(at(316, 196), 15);
    EXPECT_EQ(at(319, 199), 15);
}

// Records up to 127 rows of 127 bytes are allowed; a caller's record of any such size is
// drawn whole, and a size past the counters' reach draws no more than the record holds.
TEST_F(Fonts, PutimgDrawsRecordsOfEveryAllowedSize) {
    load();
    // The columns and rows are what should be seen: 1015 allows 1016 columns, but the screen ends
    // after 320, and 401 rows are cut to the 127 a record may have.
    struct Case {
        std::int16_t maxx, maxy;
        int columns, rows;
    } cases[] = {{15, 31, 16, 32}, {319, 126, 320, 127}, {1015, 126, 320, 127}, {7, 400, 8, 127}};
    // A record has room for 127 rows of 127 bytes, so it is kept on the heap, not on the stack.
    auto record = std::make_unique<imgbuf>();
    for (const Case& c : cases) {
        setvmode(0x13);
        *record = {c.maxx, c.maxy, {}};
        // Rows are packed at maxx / 8 + 1 bytes, not at a fixed distance, so the ink is one
        // unbroken stretch from the start. For maxx 1015 this is 127 bytes, just the limit.
        int bytes = std::min(c.maxx / 8 + 1, 127);
        std::fill_n(record->bits, bytes * std::min(c.maxy + 1, 127), 0xFF);
        putimg(0, 0, 0, record.get());
        EXPECT_EQ(inked(), c.columns * c.rows) << c.maxx << " x " << c.maxy;
        EXPECT_EQ(at(c.columns - 1, c.rows - 1), 15) << c.maxx << " x " << c.maxy;
    }
}

// The colour goes up with each row of the screen, not of the image: at scale 2 the 16 image rows
// take 32 colours. Starting at 250, row 6 would be 256 and comes round to 0, hence the cast to a
// byte in the expected value.
TEST_F(Fonts, GradientStepsWithEveryScreenRow) {
    load();
    imgbuf full{15, 15, {}};
    std::fill(std::begin(full.bits), std::end(full.bits), 0xFF);
    struct Case {
        std::int16_t colour, scale, gradient;
        int first, rows;
    } cases[] = {{15, 1, 1, 15, 16}, {15, 2, 1, 15, 32}, {250, 1, 1, 250, 16}, {15, 1, 0, 15, 16}};
    for (const Case& c : cases) {
        setvmode(0x13);
        hancolor = c.colour;
        xsi__ze__ = ysi__ze__ = c.scale;
        putimg(0, 10, c.gradient, &full);
        for (int k = 0; k < c.rows; ++k)
            EXPECT_EQ(at(3, 10 + k), static_cast<BYTE>(c.first + (c.gradient ? k : 0)))
                << "colour " << c.colour << ", scale " << c.scale << ", row " << k;
        // The last column of the image has ink, and the column and row just after it have none.
        EXPECT_NE(at(16 * c.scale - 1, 10), 0);
        EXPECT_EQ(at(16 * c.scale, 10), 0);
        EXPECT_EQ(at(3, 10 + c.rows), 0);
    }
}

// Rows above the screen still take their step of the gradient: the first row shown is as far
// along as it would be on a taller screen.
TEST_F(Fonts, GradientCountsTheRowsAboveTheScreen) {
    load();
    imgbuf full{15, 15, {}};
    std::fill(std::begin(full.bits), std::end(full.bits), 0xFF);
    for (std::int16_t scale : {1, 3}) {
        setvmode(0x13);
        xsi__ze__ = ysi__ze__ = scale;
        putimg(0, -7, 1, &full);
        for (int k = 0; k < 16 * scale - 7; ++k)
            EXPECT_EQ(at(0, k), 15 + 7 + k) << "scale " << scale << ", row " << k;
        EXPECT_EQ(at(0, 16 * scale - 7), 0) << "scale " << scale;
    }
}

// --- Text output --------------------------------------------------------------------------

TEST_F(Fonts, SyllablesDrawTheirPiecesAndAdvance16) {
    load();
    for (const Pieces& c : composition_cases()) {
        setvmode(0x13);
        // For the cases with a zero trail byte, the trail is the zero that ends the string.
        hanxy(40, 30, 0, "%s", c.bytes.c_str());
        EXPECT_EQ(pieces_at(40, 30), c.offsets) << c.what;
        // The cursor moves by one cell of 16 even when a code draws nothing. It moves just once,
        // so a lead byte before the end does not carry the reading past it.
        EXPECT_EQ(xposi, 56) << c.what;
        EXPECT_EQ(yposi, 30) << c.what;
    }
}

// Tab and newline have no effect as controls: each takes one cell with the glyph of the space, and
// yposi stays the same. Four characters from 8 on end at 40.
TEST_F(Fonts, AsciiDrawsItsGlyphAndControlsDrawTheSpace) {
    load();
    hanxy(8, 40, 0, "A\t\n%d", 7);
    EXPECT_EQ(byte_at(8, 40), 'A');
    EXPECT_EQ(byte_at(8, 54), 'A');
    EXPECT_EQ(byte_at(8, 55), 0);
    EXPECT_EQ(byte_at(16, 40), ' ');
    EXPECT_EQ(byte_at(24, 40), ' ');
    EXPECT_EQ(byte_at(32, 40), '7');
    EXPECT_EQ(xposi, 40);
    EXPECT_EQ(yposi, 40);
}

TEST_F(Fonts, CursorAdvancesAndWraps) {
    load();
    // Four digits, a syllable and five dots: 32 + 16 + 40 = 88 columns.
    constexpr auto year = johab::text(u8"2018년.....");
    // The cases fix when the cursor wraps. After an ASCII character it returns to 0 once it is
    // past 304 at scale 2, or reaches 320 at scale 1, and moves down 16 rows times the scale. From
    // 168 it goes to 184, but from 176 back to the top instead of to 192. A syllable that ends at
    // 320 leaves the cursor there.
    struct Case {
        const char* what;
        std::int16_t x, y, scale;
        std::string text;
        std::int16_t end_x, end_y;
    } cases[] = {
        {"empty", 30, 40, 1, "", 30, 40},
        {"ASCII at 304", 304, 40, 1, "A", 312, 40},
        {"ASCII at 312 wraps", 312, 40, 1, "A", 0, 56},
        {"wrap from 168", 312, 168, 1, "A", 0, 184},
        {"wrap from 176 to the top", 312, 176, 1, "A", 0, 0},
        {"no wrap after a syllable", 304, 40, 1, "\x88\x61", 320, 40},
        {"digits, a syllable and dots", 0, 40, 1, year.data(), 88, 40},
        {"scale 2", 0, 40, 2, "A\x88\x61", 48, 40},
        {"scale 2 wraps after 304", 296, 40, 2, "A", 0, 72},
    };
    for (const Case& c : cases) {
        // The scale is global and lasts from call to call, so each case has to set it.
        xsi__ze__ = ysi__ze__ = c.scale;
        hanxy(c.x, c.y, 0, "%s", c.text.c_str());
        EXPECT_EQ(xposi, c.end_x) << c.what;
        EXPECT_EQ(yposi, c.end_y) << c.what;
    }
}

TEST_F(Fonts, LineOfMixedTextLandsCellByCell) {
    load();
    constexpr auto year = johab::text(u8"2018년.....");
    hanxy(0, 100, 0, "%s", year.data());
    const char* digits = "2018";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(byte_at(8 * i, 100), digits[i]);
    // The syllable follows the four digits at column 32. Its offsets are set 5 glyph 3, set 3
    // glyph 7 and set 1 glyph 4: 3200 + 96, 2112 + 224 and 896 + 128.
    EXPECT_EQ(pieces_at(32, 100), (std::array<int, 3>{3296, 2336, 1024}));
    for (int x = 48; x < 88; x += 8)
        EXPECT_EQ(byte_at(x, 100), '.') << x;
}

TEST_F(Fonts, ScaledSyllableCovers32By32) {
    load();
    xsi__ze__ = ysi__ze__ = 2;
    hanxy(100, 50, 0, johab::text(u8"한").data());
    // These are the offsets that 한 has at normal size: the scale changes how the pieces are drawn,
    // not which ones are chosen.
    EXPECT_EQ(pieces_at(100, 50, 2), (std::array<int, 3>{3808, 2144, 128}));
    EXPECT_EQ(xposi, 132);
    // the final's right byte 0x83 ends in bit 0: its last source row at columns 30 and 31,
    // screen rows 28 and 29 of the cell
    for (int y : {78, 79})
        for (int x : {130, 131})
            EXPECT_EQ(at(x, y), 15) << x << ", " << y;
    // Source row 15 has no ink, so screen row 80 is empty, and column 132 is the first one after
    // the cell.
    EXPECT_EQ(at(131, 80), 0);
    EXPECT_EQ(at(132, 79), 0);
}

TEST_F(Fonts, GradientRestartsForEveryPiece) {
    load();
    hanxy(0, 20, 1, "%s", johab::text(u8"한A").data());
    // The three pieces are drawn one after another over the same cell, and each counts its colours
    // from the top of the cell. Row 10 therefore has colour 25 in the final piece, just as if the
    // syllable were one image.
    for (int k = 0; k < 3; ++k)
        for (int row = 5 * k; row < 5 * k + 5; ++row)
            EXPECT_EQ(at(8, 20 + row), 15 + row) << "piece " << k; // bit 7 of the right byte
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(at(17, 20 + row), 15 + row); // 'A' 0x41: bit 6
}

TEST_F(Fonts, LongTextIsCutTo139Bytes) {
    load();
    // The format itself is two characters long, so the limit applies to the text after formatting.
    hanxy(0, 0, 0, "%s", std::string(200, 'A').c_str());
    // 40 characters a line: 139 end on the fourth line after 19
    EXPECT_EQ(xposi, 19 * 8);
    EXPECT_EQ(yposi, 48);
}

} // namespace
