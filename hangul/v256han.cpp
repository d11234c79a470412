// V256HAN: the Hangul text renderer. Syllables in Johab are composed from separately drawn
// initial consonant, vowel and final consonant pieces, each in the variant (set) that its
// neighbours call for; ASCII comes from an 8 x 16 font.

#include "vga256.h"

#include "fatal.h"
#include "pc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

std::int16_t xposi, yposi;
std::int16_t xsi__ze__, ysi__ze__;
std::int16_t hancolor;
BYTE *hanfont1, *hanfont2, *hanfont3, *engfont;
// In the data segment, so that smemtosmem can address the records by segment and offset.
imgbuf& hanimgbuf = pc::data_segment_object<imgbuf>();
imgbuf& engimgbuf = pc::data_segment_object<imgbuf>();

namespace {

void release(BYTE*& block) {
    pc::farfree(block);
    block = nullptr;
}

// Whatever font blocks are held go back first.
[[noreturn]] void fail(const char* message) {
    hanend();
    fatal_exit(message);
}

BYTE* allocate(int bytes) {
    BYTE* block = static_cast<BYTE*>(pc::farmalloc(bytes));
    if (!block)
        fail("Not enough memory for the fonts!\n");
    return block;
}

// A short file leaves the rest of its block zero.
void read_block(std::FILE* file, BYTE* block, int bytes) {
    std::size_t got = std::fread(block, 1, bytes, file);
    std::memset(block + got, 0, bytes - got);
}

// A font file of another length is read all the same, as far as its blocks go; one line on
// standard error names it.
void note_length(std::FILE* file, const char* name, long expected) {
    struct stat st;
    if (::fstat(::fileno(file), &st) == 0 && st.st_size != expected)
        std::fprintf(stderr, "%s: the font file is %lld bytes, not %ld\n", name,
                     static_cast<long long>(st.st_size), expected);
}

// The screen columns a record row's set bits cover, each run of neighbouring bits as one span,
// clipped to the screen: what putpixel256 would write, bit by bit.
struct Span {
    int from, to;
};

int ink_spans(const BYTE* bits, int bytes, int x, Span* spans) {
    int count = 0;
    if (xsi__ze__ <= 0) // every bit covers no column
        return 0;
    for (int column = 0; column < bytes * 8; ++column) {
        int left = x + column * xsi__ze__;
        if (left >= 320)
            break;
        if (!(bits[column / 8] >> (7 - column % 8) & 1))
            continue;
        int from = std::max(left, 0), to = std::min(left + xsi__ze__, 320);
        if (from >= to)
            continue;
        if (count > 0 && spans[count - 1].to == from)
            spans[count - 1].to = to;
        else
            spans[count++] = {from, to};
    }
    return count;
}

void draw(imgbuf& record, const BYTE* glyph, std::uint16_t count, std::int16_t gradient) {
    smemtosmem(record.bits, glyph, count);
    putimg(xposi, yposi, gradient, &record);
}

} // namespace

void inithan(const char* hangul_font, const char* ascii_font) {
    hanend(); // a page that did not release its fonts does not leak them
    std::FILE* file = pc::open_regular_file(hangul_font);
    if (!file)
        fail("FNT file not found or disk error!\n");
    hanfont1 = allocate(hanfont1_bytes);
    hanfont2 = allocate(hanfont2_bytes);
    hanfont3 = allocate(hanfont3_bytes);
    read_block(file, hanfont1, hanfont1_bytes);
    read_block(file, hanfont2, hanfont2_bytes);
    read_block(file, hanfont3, hanfont3_bytes);
    note_length(file, hangul_font, hanfont1_bytes + hanfont2_bytes + hanfont3_bytes);
    std::fclose(file);
    file = pc::open_regular_file(ascii_font);
    if (!file)
        fail("FNT file not found or disk error!\n");
    engfont = allocate(engfont_bytes);
    read_block(file, engfont, engfont_bytes);
    note_length(file, ascii_font, engfont_bytes);
    std::fclose(file);
    hanimgbuf.maxx = 15;
    hanimgbuf.maxy = 15;
    engimgbuf.maxx = 7;
    engimgbuf.maxy = 15;
    xposi = yposi = 0;
    xsi__ze__ = ysi__ze__ = 1;
    hancolor = 15;
}

// Clears the pointers, so that a second call releases nothing twice.
void hanend() {
    release(hanfont1);
    release(hanfont2);
    release(hanfont3);
    release(engfont);
}

void putimg(std::int16_t x, std::int16_t y, std::int16_t gradient, const imgbuf* record) {
    BYTE colour = static_cast<BYTE>(hancolor);
    // A larger size than the counters reach draws what the record holds.
    int bytes = std::min(record->maxx / 8 + 1, imgbuf_max_row_bytes);
    int rows = std::min(record->maxy + 1, imgbuf_max_rows);
    const BYTE* row = record->bits;
    int height = std::max<int>(ysi__ze__, 0);
    for (int r = 0; r < rows; ++r, row += bytes) {
        // The ysi__ze__ screen rows of a record row are alike: its runs are found once, and
        // only the rows on the screen are drawn.
        int top = y + r * height;
        int first = std::max(0, -top), last = std::min(height, 200 - top);
        if (first < last) {
            Span spans[imgbuf_max_row_bytes * 8];
            int count = ink_spans(row, bytes, x, spans);
            for (int ry = first; ry < last; ++ry) {
                auto shade = static_cast<BYTE>(gradient ? colour + ry : colour);
                auto line = static_cast<std::uint16_t>((top + ry) * 320);
                for (int s = 0; s < count; ++s)
                    std::memset(pc::far_join(pc::video_segment,
                                             static_cast<std::uint16_t>(line + spans[s].from)),
                                shade, static_cast<std::size_t>(spans[s].to - spans[s].from));
            }
        }
        if (gradient)
            colour = static_cast<BYTE>(colour + height);
    }
}

void hanxy(std::int16_t x, std::int16_t y, std::int16_t gradient, const char* format, ...) {
    if (!hanfont1 || !engfont) // after hanend, or before any inithan
        fail("FNT file not found or disk error!\n");
    char hanbuf[140] = {};
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(hanbuf, sizeof hanbuf, format, args); // longer texts are cut to 139 bytes
    va_end(args);
    xposi = x;
    yposi = y;
    std::size_t length = std::strlen(hanbuf);
    for (std::size_t i = 0; i < length;) {
        BYTE b = static_cast<BYTE>(hanbuf[i]);
        if (b >= 128) {
            std::int16_t offsets[3];
            hanpieces(b, static_cast<BYTE>(hanbuf[i + 1]), offsets);
            const BYTE* fonts[3] = {hanfont1, hanfont2, hanfont3};
            for (int k = 0; k < 3; ++k)
                if (offsets[k] >= 0)
                    draw(hanimgbuf, fonts[k] + offsets[k], 32, gradient);
            xposi = static_cast<std::int16_t>(xposi + 16 * xsi__ze__);
            i += 2;
        } else {
            int c = b < 32 ? 32 : b;
            draw(engimgbuf, engfont + (c - 32) * 16, 16, gradient);
            xposi = static_cast<std::int16_t>(xposi + 8 * xsi__ze__);
            if (xposi > 320 - 8 * xsi__ze__) {
                xposi = 0;
                yposi = static_cast<std::int16_t>(yposi + 16 * ysi__ze__);
                if (yposi > 200 - 16 * ysi__ze__)
                    yposi = 0;
            }
            ++i;
        }
    }
}
