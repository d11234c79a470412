// The intro's graphics library: mode 13h primitives, PCX pictures and the palette, and the
// Hangul text renderer.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;

// --- Mode 13h screen ----------------------------------------------------------------------

void setvmode(std::int16_t mode);
void putpixel256(std::uint16_t x, std::uint16_t y, BYTE colour);
void fill_box(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, BYTE colour);
void uiswap(std::uint16_t* a, std::uint16_t* b);
void memtomem(std::uint16_t dest_segment, std::uint16_t dest_offset, std::uint16_t src_segment,
              std::uint16_t src_offset, std::uint16_t count, BYTE mode);
void smemtosmem(BYTE* dest, const BYTE* src, std::uint16_t count);
void virtualscreen2(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                    std::uint16_t screen_x, std::uint16_t screen_y, BYTE mode, const BYTE* picture);
void vertical_retrace();

// --- Pictures and palette (LOADPCX) -------------------------------------------------------

extern BYTE PCXData[128];              // the header of the picture being read
extern BYTE R_[256], G_[256], B_[256]; // the master palette, 6-bit
extern std::int16_t rgb_check;
extern std::uint16_t ImageWidth, ImageHeight;

std::int16_t ReadPCXFileHdr(const char* name, std::int16_t flag);
void setvgapalette2562(BYTE* table);
void InstallPCXFilePalette();
std::int16_t readpcxfilebuf(const char* name, BYTE** result);
void displaypcxbuf(const BYTE* buffer, BYTE mode);
void brightCtrl(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green,
                const BYTE* blue, std::int16_t percent);
void Fade_In();
void Fade_Out();

void displaypcxfile(const char* name, BYTE mode);
void displaypccfile(const char* name, BYTE mode, std::int16_t x, std::int16_t y);
void displaypccfile2(const char* name, BYTE mode, std::int16_t x, std::int16_t y);

void setvgapalette256(BYTE* table);
void getvgapalette256(BYTE* table);
void savergb(const char* name);
void savergb2(const char* name);
void loadrgb2(const char* name);
void loadrgb(const char* name);
void get1DACR(BYTE reg, BYTE* red, BYTE* green, BYTE* blue);
void getNDACR(BYTE start, std::int16_t count, BYTE* red, BYTE* green, BYTE* blue);
void set1DACR(BYTE reg, BYTE red, BYTE green, BYTE blue);
void setNDACR(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green, const BYTE* blue);
void greyCtrl(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green, const BYTE* blue,
              std::int16_t percent);
void setRGBPalette();

// --- Hangul text (V256HAN) ----------------------------------------------------------------

// A 1-bit glyph image: maxy + 1 rows of maxx / 8 + 1 bytes, bit 7 leftmost; at most 127 rows
// of 127 bytes, as far as putimg's 8-bit counters reach.
constexpr int imgbuf_max_rows = 127, imgbuf_max_row_bytes = 127;
struct imgbuf {
    std::int16_t maxx;
    std::int16_t maxy;
    BYTE bits[imgbuf_max_rows * imgbuf_max_row_bytes];
};

extern std::int16_t xposi, yposi;         // text cursor
extern std::int16_t xsi__ze__, ysi__ze__; // scale
extern std::int16_t hancolor;
extern BYTE *hanfont1, *hanfont2, *hanfont3, *engfont;
extern imgbuf& hanimgbuf;
extern imgbuf& engimgbuf;
extern const BYTE hanidx1[32], hanidx2[32], hanidx3[32], hanset3[22];

// The Hangul font's three blocks, 32 bytes a glyph: initial consonants in 8 sets of 20 glyphs,
// vowels in 4 sets of 22, final consonants in 4 sets of 28; and the ASCII font, 96 glyphs of 16
// bytes for the codes 32 to 127.
constexpr int hanfont_set_bytes[3] = {20 * 32, 22 * 32, 28 * 32};
constexpr int hanfont1_bytes = 8 * hanfont_set_bytes[0], hanfont2_bytes = 4 * hanfont_set_bytes[1],
              hanfont3_bytes = 4 * hanfont_set_bytes[2], engfont_bytes = 96 * 16;

// The pieces of a Johab pair as hanxy draws them: byte offsets into hanfont1, hanfont2 and
// hanfont3 in that order, -1 for a piece that is absent (a 0xD4 lead byte gives three -1).
void hanpieces(BYTE lead, BYTE trail, std::int16_t offsets[3]);
void inithan(const char* hangul_font, const char* ascii_font);
void hanend();
void putimg(std::int16_t x, std::int16_t y, std::int16_t gradient, const imgbuf* record);
void hanxy(std::int16_t x, std::int16_t y, std::int16_t gradient, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
