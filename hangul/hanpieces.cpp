// Johab composition: which glyph of which set of the Hangul font draws each piece of a
// syllable. Plain tables and arithmetic, with no part of the PC, so that the font generator
// composes syllables by the same rules as the text renderer.

#include "vga256.h"

// Johab's 5-bit fields to glyph indices; 0 is an absent piece.
const BYTE hanidx1[32] = {0,  0,  1,  2,  3,  4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                          15, 16, 17, 18, 19, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0};
const BYTE hanidx2[32] = {0, 0, 0,  1,  2,  3,  4,  5,  0, 0, 6,  7,  8,  9,  10, 11,
                          0, 0, 12, 13, 14, 15, 16, 17, 0, 0, 18, 19, 20, 21, 0,  0};
const BYTE hanidx3[32] = {0,  0,  1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                          15, 16, 0, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 0,  0};
// The final consonant's set, by the vowel.
const BYTE hanset3[22] = {0, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1};

namespace {

// The initial consonant's set, by the vowel, without and with a final consonant. No syllable
// has an initial and a final but no vowel; set 0 serves it.
const BYTE hanset1[2][22] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
    {0, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5},
};

} // namespace

void hanpieces(BYTE lead, BYTE trail, std::int16_t offsets[3]) {
    offsets[0] = offsets[1] = offsets[2] = -1;
    if (lead == 0xD4)
        return;
    int ini = hanidx1[(lead >> 2) & 31];
    int vow = hanidx2[((lead & 3) << 3) + (trail >> 5)];
    int fin = hanidx3[trail & 31];
    bool final = fin != 0;
    int iniset = hanset1[final][vow];
    int vowset = (ini == 1 || ini == 16) ? (final ? 2 : 0) : (final ? 3 : 1);
    int finset = hanset3[vow];
    if (ini)
        offsets[0] = static_cast<std::int16_t>(iniset * hanfont_set_bytes[0] + ini * 32);
    if (vow)
        offsets[1] = static_cast<std::int16_t>(vowset * hanfont_set_bytes[1] + vow * 32);
    if (fin)
        offsets[2] = static_cast<std::int16_t>(finset * hanfont_set_bytes[2] + fin * 32);
}
