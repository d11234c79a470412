// The intro's graphics library: mode 13h primitives, PCX pictures and the palette, and the
// Hangul text renderer. docs/library.md is the guide, with whole programs.
//
// A program starts as the PC did: in text mode 3, where nothing drawn shows (and
// write_screen_png of screen_png.h writes nothing); the DAC black; the far heap empty (pc.h);
// the master palette R_, G_, B_ zero and rgb_check 0; no fonts loaded. setvmode(0x13) enters
// the graphics mode: every pixel 0 and the VGA's default palette in the DAC: 0 to 15 the 16
// CGA colours (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8
// dark grey, 9 to 14 the light blue, green, cyan, red, magenta and yellow, 15 white), 16 to 31
// greys from black to white, 32 to 247 a circle of 24 hues (from blue through red, yellow,
// green and cyan) at three saturations in three brightnesses, 248 to 255 black.
//
// Nothing is shown until the program waits: vertical_retrace, the fades, pc::delay_frames,
// pc::getch. A fatal error ends the program with status 255 (text mode 3 and a line on
// standard output, as each routine below says): nothing can be recovered from it, and atexit
// handlers run.
//
// The data files (pictures, sprites and fonts) installed with the library are in the folder
// TAVIRO_DATA_DIR of data_dir.h.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;

// --- Mode 13h screen ----------------------------------------------------------------------
// The screen is 320 x 200 bytes at segment A000h, pixel (x, y) at offset 320 y + x, one palette
// index each. Rectangles are two opposite corners in any order, both inclusive. A copy mode of 0
// is transparent (a source byte 0 leaves the destination's byte), any other value opaque. The
// routines test no argument and clip nothing: the caller keeps within the screen and its
// buffers; a run past column 319 goes on into the next row.

// The video BIOS's set mode: 13h (320 x 200, 256 colours; clears the screen and loads the
// default palette, above) or 3 (80 x 25 text, which the displays show
// black). The master palette stays as it was.
void setvmode(std::int16_t mode);
void putpixel256(std::uint16_t x, std::uint16_t y, BYTE colour); // x <= 319, y <= 199
void fill_box(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, BYTE colour);
void uiswap(std::uint16_t* a, std::uint16_t* b); // exchanges *a and *b
// count bytes, forward, from segment:offset to segment:offset, each offset wrapping inside its
// own segment; count 0 copies nothing.
void memtomem(std::uint16_t dest_segment, std::uint16_t dest_offset, std::uint16_t src_segment,
              std::uint16_t src_offset, std::uint16_t count, BYTE mode);
// An opaque memtomem between two pointers, destination first (pc::far_segment, far_offset).
void smemtosmem(BYTE* dest, const BYTE* src, std::uint16_t count);
// The rectangle (x1, y1)-(x2, y2) of a picture with rows of 320 bytes to the screen, its top
// left at (screen_x, screen_y); y2 at most 199.
void virtualscreen2(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                    std::uint16_t screen_x, std::uint16_t screen_y, BYTE mode, const BYTE* picture);
// Returns at the start of the next vertical retrace, never inside one already begun: one call
// per display frame (70.086 a second). Nothing drawn shows until the program waits.
void vertical_retrace();

// --- Pictures and palette (LOADPCX) -------------------------------------------------------

// 256-colour PCX files, one plane of 8-bit pixels. Intensities are 6-bit (0 to 63) in the DAC
// and the master palette, 8-bit in files. A picture whose header cannot be read (missing, or
// shorter than 128 bytes) ends the program at once with status 255, the screen mode unchanged
// (one line on standard error names it); no memory for a picture buffer, with status 255 in
// text mode and "Error Not enough memory for PCX buffer!".
//
// The palette: the DAC is what shows; the master palette R_, G_, B_ is what the fades scale.
// The first picture whose palette is installed (readpcxfilebuf, displaypcxfile) gives the
// master palette for good; later ones change only the DAC, until displaypccfile2 or loadrgb2
// replace the master palette. The intro's data files share one palette (docs/library.md names
// the indices the examples use).

extern BYTE PCXData[128];              // the header of the picture being read
extern BYTE R_[256], G_[256], B_[256]; // the master palette, 6-bit, which the fades scale
extern std::int16_t rgb_check;         // 1 once the first picture's palette became the master
extern std::uint16_t ImageWidth, ImageHeight; // 320 and 200: every whole picture's shape

// Opens the picture (a name without "." gets ".pcx" with flag nonzero, ".pcc" with 0) and reads
// its header: 0, or -1 when it cannot. The picture routines call it themselves.
std::int16_t ReadPCXFileHdr(const char* name, std::int16_t flag);
void setvgapalette2562(BYTE* table); // all 256 DAC registers from 768 bytes
// The last picture's palette block, made 6-bit, into the DAC at full intensity, and into the
// master palette if none was installed before.
void InstallPCXFilePalette();
// A new 64,000-byte far picture buffer (the caller farfrees it) holding the picture's 200 rows
// of 320 bytes, whatever the file's own size; the screen is not touched. Its palette goes to
// the DAC at once (at full intensity: the picture shows as soon as it is drawn), and to the
// master palette if it is the first. Returns 0.
std::int16_t readpcxfilebuf(const char* name, BYTE** result);
// A whole picture buffer to the screen; the DAC and the master palette stay as they are.
void displaypcxbuf(const BYTE* buffer, BYTE mode);
// count registers from start, each intensity times percent / 100 (0 to 100, rounded down),
// from element 0 of the arrays on.
void brightCtrl(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green,
                const BYTE* blue, std::int16_t percent);
// The master palette from black to full (Fade_In) or back (Fade_Out), into all 256 DAC
// registers, whatever they held: 101 steps, one retrace each, 1.44 s. After Fade_In the DAC is
// the master palette; after Fade_Out it is black. The master palette itself stays.
void Fade_In();
void Fade_Out();

// A whole picture straight to the screen, row by row in the DAC's colours of the moment, then
// its palette installed as InstallPCXFilePalette does.
void displaypcxfile(const char* name, BYTE mode);
// A sprite (its size from the header) with its top left at (x, y), clipped to the screen; the
// DAC and the master palette stay. displaypccfile2 first blacks the DAC out, then makes the
// sprite's palette the master palette (whatever rgb_check says) and fades it in.
void displaypccfile(const char* name, BYTE mode, std::int16_t x, std::int16_t y);
void displaypccfile2(const char* name, BYTE mode, std::int16_t x, std::int16_t y);

// Palette files: savergb / loadrgb the DAC's 768 bytes, savergb2 / loadrgb2 the 769-byte
// palette block of the last picture (loadrgb2 makes it the master palette). A file that cannot
// be opened, is not a regular file or cannot be written ends the program with status 255. A
// short file is read as far as it goes (one line on standard error says so); saving over a
// longer file leaves its tail.

// All 256 DAC registers from, or into, a table of 768 bytes: red, green, blue per register.
void setvgapalette256(BYTE* table);
void getvgapalette256(BYTE* table);
void savergb(const char* name);
void savergb2(const char* name);
void loadrgb2(const char* name);
void loadrgb(const char* name);
// The DAC's registers through its ports: one register, or count registers from start (count 0
// to 256; 0 or less moves nothing). The arrays hold count bytes each and are used from element
// 0 on, whatever start is.
void get1DACR(BYTE reg, BYTE* red, BYTE* green, BYTE* blue);
void getNDACR(BYTE start, std::int16_t count, BYTE* red, BYTE* green, BYTE* blue);
void set1DACR(BYTE reg, BYTE red, BYTE green, BYTE blue);
void setNDACR(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green, const BYTE* blue);
// As brightCtrl, but each register grey: (3 red + 5 green + 2 blue) / 10, then times percent /
// 100, both rounded down.
void greyCtrl(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green, const BYTE* blue,
              std::int16_t percent);
// A fixed colour cube: register 32 r + 4 g + b gets red 8 r + 4, green 8 g + 4, blue 16 b + 8
// (r and g 0 to 7, b 0 to 3).
void setRGBPalette();

// --- Hangul text (V256HAN) ----------------------------------------------------------------
// Text is in Johab (johab.h): a byte below 80h an ASCII character 8 x 16, a pair from 80h on a
// Hangul syllable 16 x 16, both times the scale. Fonts are loaded from inithan to hanend; text
// without them ends the program with status 255.

// A 1-bit glyph image: maxy + 1 rows of maxx / 8 + 1 bytes, bit 7 leftmost; at most 127 rows
// of 127 bytes, as far as putimg's 8-bit counters reach.
constexpr int imgbuf_max_rows = 127, imgbuf_max_row_bytes = 127;
struct imgbuf {
    std::int16_t maxx;
    std::int16_t maxy;
    BYTE bits[imgbuf_max_rows * imgbuf_max_row_bytes];
};

extern std::int16_t xposi, yposi;         // text cursor
extern std::int16_t xsi__ze__, ysi__ze__; // scale, 1 to 126 (0 or less draws nothing)
extern std::int16_t hancolor; // text colour, a palette index, its low 8 bits (15 after inithan)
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
// Loads both font files (releasing fonts still loaded) and resets cursor (0, 0), scale 1 x 1,
// colour 15. A missing font file ends the program with status 255.
void inithan(const char* hangul_font, const char* ascii_font);
void hanend(); // releases the fonts; text drawn after it ends the program
// A glyph image's ink at (x, y), scaled; with gradient nonzero screen row k of it in colour
// hancolor + k. Pixels off the screen are skipped.
void putimg(std::int16_t x, std::int16_t y, std::int16_t gradient, const imgbuf* record);
// printf-style text (cut to 139 bytes) from (x, y) on, in pixels, each ASCII character 8 x 16
// and each Hangul pair 16 x 16, times xsi__ze__ and ysi__ze__ (1 to 126): ASCII wraps at the
// right edge, Hangul does not; the cursor is left after the last character. With gradient
// nonzero, each screen row of a glyph is one colour further from hancolor (modulo 256).
void hanxy(std::int16_t x, std::int16_t y, std::int16_t gradient, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
