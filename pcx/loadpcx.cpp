// LOADPCX: 256-colour PCX pictures and sprites, the master palette and its fades, and the
// palette utilities and palette files.

#include "vga256.h"

#include "picture_steps.h"

#include "fatal.h"
#include "pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#if defined(__x86_64__) && defined(TAVIRO_PICTURE_SHUFFLES)
#include <immintrin.h>
#endif

BYTE PCXData[128];
BYTE R_[256], G_[256], B_[256];
std::int16_t rgb_check;
std::uint16_t ImageWidth = 320, ImageHeight = 200;

namespace {

using pc::dac_data;
using pc::dac_read_index;
using pc::dac_write_index;
constexpr std::int16_t dac_register_count = 256;
constexpr std::uint16_t row_bytes = 320; // both row buffers
constexpr std::uint16_t palette_block = 769;
constexpr std::uint16_t dac_table = 768;
// Runs are stored 64 bytes at a time, past the run's end (see store_code).
constexpr unsigned widest_run = 64;

// The picture's descriptor, read through PCXInput's blocks: a stdio stream would only copy what
// they hold, and its fdopen and fclose cost more than a row's decoding.
int PCXFp = -1;
std::string PCXName; // the file PCXFp reads, for the messages on standard error
bool PCXCutShort;    // its image data ended before its last row
// Block copies address these by segment and offset, so they live in the data segment.
// PCXDecodeBuf has room past its end for the widest store of a run.
BYTE* const PCXDecodeBuf = pc::data_segment_alloc(row_bytes + widest_run);
BYTE* const PCXLineBuf = pc::data_segment_alloc(row_bytes);
// Split once: every row is copied from PCXDecodeBuf into PCXLineBuf, and out of PCXLineBuf.
const std::uint16_t decode_segment = pc::far_segment(PCXDecodeBuf);
const std::uint16_t decode_offset = pc::far_offset(PCXDecodeBuf);
const std::uint16_t line_segment = pc::far_segment(PCXLineBuf);
const std::uint16_t line_offset = pc::far_offset(PCXLineBuf);
BYTE PCXPalette[palette_block];

// PCXFp is read in large blocks, and the header, the rows and the palette block are taken out
// of them in file order, so that the row decoder works from memory.
struct PictureInput {
    // The wide steps read up to 33 bytes from a code, past the end of what was read.
    alignas(4096) BYTE block[65536 + 64];
    const BYTE* next = block;
    const BYTE* end = block;
    bool ended = false; // a read came short: the file has no more, and is not asked again
};
PictureInput PCXInput;

// A row that fills PCXDecodeBuf whole is decoded straight into it; a shorter row, whose bytes
// from its length on must keep what they held, and a row after one cut short, are decoded here
// and then moved into it.
BYTE PCXRowBuf[row_bytes + widest_run];
// PCXDecodeBuf holds what PCXLineBuf holds: its last row was whole (or none was decoded yet).
bool PCXDecodeIsLine = true;

std::uint16_t header_word(int offset) {
    return static_cast<std::uint16_t>(PCXData[offset] | PCXData[offset + 1] << 8);
}

// Sprites default to ".pcx", whole pictures to ".pcc".
std::string picture_file_name(const char* name, std::int16_t flag) {
    if (std::strchr(name, '.'))
        return name;
    return std::string(name) + (flag ? ".pcx" : ".pcc");
}

void open_picture(const char* name, std::int16_t flag) {
    PCXName = picture_file_name(name, flag);
    PCXCutShort = false;
    if (ReadPCXFileHdr(name, flag) != 0)
        unreadable_picture_exit(PCXName);
}

void close_stream() {
    if (PCXFp >= 0)
        ::close(PCXFp);
    PCXFp = -1;
    PCXInput.next = PCXInput.end = PCXInput.block;
    PCXInput.ended = false;
}

// A picture cut short is still shown, its missing rows repeating the last complete one; the
// one line on standard error says why it looks so.
void close_picture() {
    close_stream();
    if (PCXCutShort)
        std::fprintf(stderr, "%s: the picture ends before its last row\n", PCXName.c_str());
}

// One read(2) a block: a regular file gives all it has up to the size asked, so a read that
// comes short is its end, which fread would have asked again to find.
bool next_block() {
    if (PCXInput.ended)
        return false;
    constexpr std::size_t size = 65536;
    ssize_t read = ::read(PCXFp, PCXInput.block, size);
    std::size_t got = read > 0 ? static_cast<std::size_t>(read) : 0;
    PCXInput.ended = got < size;
    PCXInput.next = PCXInput.block;
    PCXInput.end = PCXInput.block + got;
    return got > 0;
}

// Up to count bytes of the file; fewer at its end.
std::size_t read_input(BYTE* dest, std::size_t count) {
    std::size_t done = 0;
    while (done < count && (PCXInput.next < PCXInput.end || next_block())) {
        std::size_t n = std::min<std::size_t>(count - done, PCXInput.end - PCXInput.next);
        std::memcpy(dest + done, PCXInput.next, n);
        PCXInput.next += n;
        done += n;
    }
    return done;
}

// Bytes a short file does not supply keep their earlier values. A block cut short after whole
// rows is named on standard error (a picture cut short says so already).
void read_palette_block() {
    std::size_t got = read_input(PCXPalette, palette_block);
    if (got < palette_block && !PCXCutShort)
        std::fprintf(stderr, "%s: the palette block is cut short: %zu of its %d bytes\n",
                     PCXName.c_str(), got, int{palette_block});
}

// A whole picture is read as 320 x 200, whatever its header says; another size is named on
// standard error.
void note_whole_picture_size() {
    int width = header_word(8) - header_word(4) + 1;
    int height = header_word(10) - header_word(6) + 1;
    if (width != ImageWidth || height != ImageHeight)
        std::fprintf(stderr, "%s: the picture is %d x %d, read as %d x %d\n", PCXName.c_str(),
                     width, height, int{ImageWidth}, int{ImageHeight});
}

bool is_run(BYTE code) {
    return (code & 0xC0) == 0xC0;
}

// How many bytes a code stores: a run its count, any other code itself.
unsigned stored_bytes(BYTE code) {
    return is_run(code) ? code & 0x3Fu : 1u;
}

// Each value 16 times over, so that a run is one 16-byte load and store, with no broadcast.
struct RunPatterns {
    alignas(16) BYTE of[256][16];
    constexpr RunPatterns() : of{} {
        for (int v = 0; v < 256; ++v)
            for (BYTE& b : of[v])
                b = static_cast<BYTE>(v);
    }
};
constexpr RunPatterns run_patterns;

// Stores a code at a position inside the row buffer. A run is stored 16 or 64 bytes wide, the
// bytes past its end to be overwritten or dropped.
[[gnu::always_inline]] inline unsigned store_code(BYTE* row, unsigned position, BYTE code,
                                                  BYTE value) {
    if (!is_run(code)) {
        row[position] = code;
        return position + 1;
    }
    unsigned count = code & 0x3F;
    const BYTE* pattern = run_patterns.of[value];
    std::memcpy(row + position, pattern, 16);
    if (count > 16)
        for (unsigned i = 16; i < widest_run; i += 16)
            std::memcpy(row + position + i, pattern, 16);
    return position + count;
}

// The code at codes, a run's two bytes or a literal, into the row at position, which it moves
// on; returns how many code bytes it was. Each kind returns its constant behind a branch of its
// own (store_code alone would leave the count to a select on the code byte, 7 k instructions a
// picture more, and the next code's address waiting for it).
[[gnu::always_inline]] inline unsigned take_code(BYTE* row, unsigned& position, const BYTE* codes) {
    if (is_run(codes[0])) [[likely]] {
        position = store_code(row, position, codes[0], codes[1]);
        return 2;
    }
    row[position++] = codes[0];
    return 1;
}

// A row or run that reaches past the buffer is clipped, its codes still consumed.
unsigned decode_code(BYTE* row, unsigned position, BYTE code, BYTE value) {
    return position < row_bytes ? store_code(row, position, code, value)
                                : position + stored_bytes(code);
}

// The codes left from next, fewer than a wide step reads: one at a time while the row is
// short of stored, then only counted while it is short of length.
[[gnu::always_inline]] inline unsigned finish_codes(BYTE* row, unsigned position, unsigned stored,
                                                    unsigned length, const BYTE*& next,
                                                    const BYTE* end) {
    while (position < stored && end - next >= 2)
        next += take_code(row, position, next);
    while (position < length && end - next >= 2) {
        position += stored_bytes(next[0]);
        next += is_run(next[0]) ? 2 : 1;
    }
    return position;
}

#if defined(__x86_64__) && defined(TAVIRO_PICTURE_SHUFFLES)
#define TAVIRO_CODES_TARGET __attribute__((target("ssse3,popcnt,bmi,bmi2")))

// Masks of 16 nibbles, one for each of 16 bytes.
constexpr std::uint64_t nibble_ones = 0x1111111111111111;
constexpr std::uint64_t nibble_indices = 0xFEDCBA9876543210;

TAVIRO_CODES_TARGET std::uint64_t nibble_masks(unsigned bits) {
    return _pdep_u64(bits, nibble_ones) * 0xF;
}

// Of the bytes that look like runs' codes (bit i for byte i), those that are: a run's code byte
// makes the next byte its value, so that a series of bytes that look like runs alternates from
// its start, and the borrows of one subtraction find each series' start.
std::uint32_t run_code_bits(std::uint32_t run_bytes) {
    constexpr std::uint32_t odd_bits = 0xAAAAAAAA;
    std::uint32_t series = ((run_bytes << 1 | odd_bits) - run_bytes) ^ odd_bits;
    return series & run_bytes;
}

// Runs of one or two bytes, four or eight of them stored by one byte shuffle of their codes. At
// (1 << n) | lengths, for n runs whose bit i in lengths is set when run i is two bytes long:
// which byte of the codes each stored byte is (80h: none, a zero), and how many bytes they make.
struct ShortRunShuffles {
    alignas(16) BYTE from[512][16];
    BYTE bytes[512];
    constexpr ShortRunShuffles() : from{}, bytes{} {
        for (unsigned n : {4u, 8u})
            for (unsigned lengths = 0; lengths < 1u << n; ++lengths) {
                unsigned index = 1u << n | lengths, out = 0;
                for (unsigned run = 0; run < n; ++run)
                    for (unsigned k = 0; k <= (lengths >> run & 1); ++k)
                        from[index][out++] = static_cast<BYTE>(2 * run + 1);
                bytes[index] = static_cast<BYTE>(out);
                while (out < 16)
                    from[index][out++] = 0x80;
            }
    }
};
constexpr ShortRunShuffles short_run_shuffles;

// If the first eight codes, or else the first four, are runs of one or two bytes: stores them
// 16 bytes wide at position, moves position past them and returns how many code bytes they
// were; else 0. Reads 16 code bytes.
TAVIRO_CODES_TARGET unsigned store_short_runs(const BYTE* codes, BYTE* row, unsigned& position) {
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    __m128i code = _mm_and_si128(in, _mm_set1_epi16(0xFF));
    __m128i twos = _mm_cmpeq_epi16(code, _mm_set1_epi16(0xC2));
    __m128i short_runs = _mm_or_si128(_mm_cmpeq_epi16(code, _mm_set1_epi16(0xC1)), twos);
    // Bit i: code i is a run of one or two bytes; bit 8 + i: of two.
    unsigned runs = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(short_runs, twos)));
    unsigned index;
    if (static_cast<BYTE>(runs) == 0xFF) [[likely]]
        index = 0x100 | runs >> 8;
    else if ((runs & 0x0F) == 0x0F)
        index = 0x10 | (runs >> 8 & 0x0F);
    else
        return 0;
    __m128i from = _mm_load_si128(reinterpret_cast<const __m128i*>(short_run_shuffles.from[index]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + position), _mm_shuffle_epi8(in, from));
    position += short_run_shuffles.bytes[index];
    return index >> 8 ? 16 : 8;
}

// The codes of 16 code bytes at once, while each is a literal or a run of at most four bytes, and
// up to the one that ends the row at stored: the bytes they store go through one byte shuffle of
// the code bytes for every 16 of them. It works in bit masks, a bit or a nibble for each code
// byte: which bytes are runs' codes (whose next byte is their value, whatever it is), where each
// code's bytes begin in the row, which code byte each row byte repeats. Stores up to 64 bytes
// from position, moves position past the codes taken and returns how many code bytes they were;
// 0 when one of the first two codes is a longer run. Reads 16 code bytes.
TAVIRO_CODES_TARGET unsigned store_short_codes(const BYTE* codes, BYTE* row, unsigned& position,
                                               unsigned stored) {
    // Not worth it for fewer than two codes.
    if (codes[0] > 0xC4 || codes[is_run(codes[0]) ? 2 : 1] > 0xC4)
        return 0;
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
    __m128i runs = _mm_cmpeq_epi8(_mm_and_si128(in, top), top);
    auto run_bytes = static_cast<std::uint32_t>(_mm_movemask_epi8(runs));
    auto long_bytes = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_cmpgt_epi8(_mm_and_si128(in, _mm_set1_epi8(0x3F)), _mm_set1_epi8(4))));
    std::uint32_t run_codes = run_code_bits(run_bytes);
    std::uint32_t literals = ~(run_bytes | run_codes << 1) & 0xFFFF;
    // The codes before the first longer run, or before a run whose value lies past the 16.
    unsigned cut =
        std::min(_tzcnt_u32((run_codes & long_bytes) | 1u << 16), 16 - (run_codes >> 15));
    std::uint32_t taken = (run_codes | literals) & ((1u << cut) - 1);
    // Nibble i: the row bytes of the code at code byte i, as that many ones (0, 1, 3, 7, 15).
    __m128i ones = _mm_shuffle_epi8(_mm_setr_epi8(0, 1, 3, 7, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                    _mm_and_si128(in, _mm_set1_epi8(0x0F)));
    __m128i nibbles =
        _mm_or_si128(_mm_and_si128(runs, ones), _mm_andnot_si128(runs, _mm_set1_epi8(1)));
    __m128i pairs = _mm_maddubs_epi16(nibbles, _mm_set1_epi16(0x1001));
    std::uint64_t row_bits =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(pairs, pairs))) &
        nibble_masks(taken);
    unsigned made = static_cast<unsigned>(_mm_popcnt_u64(row_bits));
    unsigned room = stored - position;
    if (made >= room) { // the code that makes the row's last byte is its last
        unsigned last =
            static_cast<unsigned>(_tzcnt_u64(_pdep_u64(1ull << (room - 1), row_bits))) / 4;
        row_bits &= ~0ull >> (60 - 4 * last);
        cut = last + 1 + (run_codes >> last & 1);
        made = static_cast<unsigned>(_mm_popcnt_u64(row_bits));
    }
    // The codes that store anything, and the code byte each one repeats: a literal itself, a
    // run its value.
    auto storing = static_cast<std::uint32_t>(_pext_u64(row_bits, nibble_ones));
    std::uint64_t sources =
        _pext_u64(nibble_indices, nibble_masks((storing & literals) | (storing & run_codes) << 1));
    // Bit j: row byte j begins a code's bytes.
    std::uint64_t starts = _pext_u64(nibble_ones, row_bits);
    for (unsigned at = 0; at < made; at += 16) {
        // The code whose bytes the 16 begin in, and the code bytes that the 16 repeat: each
        // start takes its code's source, and the three bytes after it that no start takes.
        unsigned code = static_cast<unsigned>(_mm_popcnt_u64(starts & ((2ull << at) - 1))) - 1;
        std::uint64_t begun = nibble_masks(static_cast<unsigned>(starts >> at & 0xFFFF) | 1);
        std::uint64_t from = _pdep_u64(sources >> 4 * code, begun);
        from |= from << 4 & ~begun;
        from |= from << 8 & ~(begun | begun << 4);
        constexpr std::uint64_t low_nibbles = 0x0F0F0F0F0F0F0F0F;
        __m128i index =
            _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(from & low_nibbles)),
                              _mm_cvtsi64_si128(static_cast<long long>(from >> 4 & low_nibbles)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + position + at),
                         _mm_shuffle_epi8(in, index));
    }
    position += made;
    return cut;
}

#define TAVIRO_WIDE_TARGET __attribute__((target("avx2,popcnt,bmi,bmi2")))

// The wide steps' constants, read from memory where the steps use them: the compiler, were it to
// know them, would build each again in every step (a sixth of a step's instructions), or keep
// them on the stack.
struct WideTable {
    alignas(32) BYTE of[19][32];
    constexpr WideTable() : of{} {
        const int uniform[] = {0xC0, 0x3F, -1, 1, 2, 3, 4, 7, 8, 0x80};
        for (int c = 0; c < 10; ++c)
            for (int i = 0; i < 32; ++i)
                of[c][i] = static_cast<BYTE>(uniform[c] < 0 ? 1 << i % 8 : uniform[c]);
        // Row bytes with their top bits flipped, as code_of takes them past 127.
        for (int i = 0; i < 32; ++i) {
            of[10][i] = static_cast<BYTE>((i % 16) ^ 0x80);
            of[11][i] = static_cast<BYTE>((16 + i % 16) ^ 0x80);
            for (int past = 32; past < 256; past += 32)
                of[11 + past / 32][i] = static_cast<BYTE>((past + i) ^ 0x80);
        }
    }
};
constexpr WideTable wide_table;
struct WideConstants {
    const __m256i* of = hidden(reinterpret_cast<const __m256i*>(wide_table.of));
    const __m256i &top = of[0], &low_six = of[1], &bit = of[2], &ones = of[3], &twos = of[4],
                  &threes = of[5], &fours = of[6], &sevens = of[7], &eights = of[8],
                  &top_bits = of[9], &first_16 = of[10], &second_16 = of[11];
    const __m256i* const from_32 = of + 12; // row bytes 32 on, 64 on, ... 224 on

    static const __m256i* hidden(const __m256i* p) {
        __asm__("" : "+r"(p));
        return p;
    }
};

// One step of a binary search of ends for each row byte at: code moves on by step where the end
// at code + offset (step - 1) lies at or before at.
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline __m256i
search_step(__m256i code, __m256i end, __m256i at, __m256i offset, __m256i step) {
    __m256i probe = _mm256_shuffle_epi8(end, _mm256_add_epi8(code, offset));
    return _mm256_add_epi8(code, _mm256_andnot_si256(_mm256_cmpgt_epi8(probe, at), step));
}

// Where the first cut of 16 code bytes end.
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline unsigned end_at(__m128i ends, unsigned cut) {
    return static_cast<unsigned>(_mm_cvtsi128_si32(
               _mm_shuffle_epi8(ends, _mm_cvtsi32_si128(static_cast<int>(cut - 1))))) &
           0xFF;
}

// Bit i of bits as byte i, all ones or zeros.
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline __m256i byte_mask(std::uint32_t bits,
                                                                   const WideConstants& k) {
    __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, k.bit), k.bit);
}

// Row byte j of 16 code bytes' codes, for j in at: the code byte that as many ends as lie at or
// before j count from the first, by a binary search of four byte shuffles of the ends; each
// 16 bytes of the register search the ends there. The compares are of signed bytes: ends and at
// past 127 are given with their top bits flipped (both, or neither).
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline __m256i code_of(__m256i ends, __m256i at,
                                                                 const WideConstants& k) {
    __m256i code = search_step(_mm256_setzero_si256(), ends, at, k.sevens, k.eights);
    code = search_step(code, ends, at, k.threes, k.fours);
    code = search_step(code, ends, at, k.ones, k.twos);
    return search_step(code, ends, at, _mm256_setzero_si256(), k.ones);
}

// As decode_codes_with, 32 code bytes a step whatever their codes, or else 16. Each code byte's
// length (a literal 1, a run's code its count, a run's value 0), summed from the first of each
// 16, gives where each code ends in the row; code_of finds each row byte's code, and one byte
// shuffle of the code bytes (each run's value moved onto its code) stores them. A step takes
// all its code bytes, a run's code at the last with its value the first of the next step, so that
// where the next step starts waits for nothing. The step of 32 takes those whose 16s make at most
// 254 bytes each (the sums stop at 255), short of the row's end; the step of 16, up to 64 bytes,
// works out the codes that fit when they make more or reach the row's end. Stores 32 bytes at a
// time from a position in the row, up to 31 past the bytes made.
// Rows decoded one after another as one (decode_rows_wide): where the row being decoded ends,
// the code byte that begins it, how many rows are done.
struct RowsAcross {
    unsigned length;
    unsigned row_end;
    const BYTE* row_codes;
    unsigned done = 0;
    // After a step that began at the code bytes from and reached the row's end: ending has a bit
    // for each code byte whose code ends where the row does (none: a run that goes on past it,
    // which the row's own decoding clips).
    bool next_row(const BYTE* from, std::uint32_t ending, std::uint32_t run_codes) {
        if (!ending)
            return false;
        auto last = static_cast<unsigned>(__builtin_ctz(ending));
        row_codes = from + last + 1 + (run_codes >> last & 1);
        row_end += length;
        ++done;
        return true;
    }
};

// Bit i: code byte i's code ends at target within its 16 (its 16's first, or second when
// target lies past the first's made bytes); none past the first taken.
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline std::uint32_t
ending_at(__m256i ends, unsigned target, unsigned made, unsigned taken) {
    bool second = target > made;
    __m256i wanted =
        _mm256_setr_m128i(_mm_set1_epi8(static_cast<char>(second ? 0xFF : target)),
                          _mm_set1_epi8(static_cast<char>(second ? target - made : 0xFF)));
    auto ending = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(ends, wanted)));
    return taken < 32 ? ending & ((1u << taken) - 1) : ending;
}

// A 16's row bytes from 32 on, up to made (at most 254), at at + 32 on: its ends, top bits
// flipped, and code bytes (the low half of each register, lanes 0x44, or the high, 0xEE) in both
// halves, searched for 32 bytes at a time.
template <int lanes>
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline void
store_from_32(BYTE* at, unsigned made, __m256i ends, __m256i source, const WideConstants& k) {
    __m256i its_ends = _mm256_permute4x64_epi64(ends, lanes);
    __m256i its_source = _mm256_permute4x64_epi64(source, lanes);
    for (unsigned past = 32; past < made; past += 32)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(at + past),
            _mm256_shuffle_epi8(its_source, code_of(its_ends, k.from_32[past / 32 - 1], k)));
}

template <bool across>
[[gnu::always_inline]] TAVIRO_WIDE_TARGET inline unsigned
wide_steps(BYTE* row, unsigned position, unsigned stored, const BYTE*& next, const BYTE* end,
           const WideConstants& k, RowsAcross* rows = nullptr) {
    // A step reads 32 code bytes and one past them, the value of a run whose code is its last.
    const BYTE* const wide_stop = end - next >= 33 ? end - 32 : next;
    // 1: the step's first byte is the value of the last step's last code.
    std::uint32_t value_first = 0;
    while (position < stored && next < wide_stop) {
        const BYTE* const from = next;
        const unsigned at_start = position;
        // A run of more than 32 bytes first is stored alone: a step would take it and little else.
        if (BYTE code = next[value_first]; code > 0xE0) [[unlikely]] {
            position = store_code(row, position, code, next[value_first + 1]);
            next += value_first + 2;
            value_first = 0;
            if constexpr (across)
                if (position >= rows->row_end &&
                    !rows->next_row(next - 2, position == rows->row_end, 1))
                    return position;
            continue;
        }
        __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next));
        __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next + 1));
        __m256i runs = _mm256_cmpeq_epi8(_mm256_and_si256(in, k.top), k.top);
        std::uint32_t run_bytes =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(runs)) & ~value_first;
        std::uint32_t run_codes = run_code_bits(run_bytes);
        __m256i values = byte_mask(run_codes << 1 | value_first, k);
        __m256i run_code = _mm256_andnot_si256(values, runs);
        __m256i lengths = _mm256_andnot_si256(
            values, _mm256_blendv_epi8(k.ones, _mm256_and_si256(in, k.low_six), runs));
        __m256i ends = _mm256_adds_epu8(lengths, _mm256_slli_si256(lengths, 1));
        ends = _mm256_adds_epu8(ends, _mm256_slli_si256(ends, 2));
        ends = _mm256_adds_epu8(ends, _mm256_slli_si256(ends, 4));
        ends = _mm256_adds_epu8(ends, _mm256_slli_si256(ends, 8));
        // A literal stores itself, a run its value, the byte after its code.
        __m256i source = _mm256_blendv_epi8(in, after, run_code);
        __m128i low_ends = _mm256_castsi256_si128(ends);
        unsigned made = static_cast<unsigned>(_mm_extract_epi8(low_ends, 15));
        unsigned made_high =
            static_cast<unsigned>(_mm_extract_epi8(_mm256_extracti128_si256(ends, 1), 15));
        unsigned room = stored - position;
        if (made <= 254 && made < room) [[likely]] {
            // Each 16's first 32 bytes, the first 16's before the second's, which overwrite
            // those past its end; a 16's bytes from 32 on, up to 254, by a search of its ends
            // alone in both halves. The first 16 alone when the second makes more or reaches
            // the row's end.
            __m256i flipped = _mm256_xor_si256(ends, k.top_bits);
            __m256i first = _mm256_shuffle_epi8(source, code_of(flipped, k.first_16, k));
            __m256i second = _mm256_shuffle_epi8(source, code_of(flipped, k.second_16, k));
            BYTE* at = row + position;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(first));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), _mm256_castsi256_si128(second));
            if (made > 32) [[unlikely]]
                store_from_32<0x44>(at, made, flipped, source, k);
            if (made_high <= 254 && made + made_high < room) [[likely]] {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + made),
                                 _mm256_extracti128_si256(first, 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + made + 16),
                                 _mm256_extracti128_si256(second, 1));
                if (made_high > 32) [[unlikely]]
                    store_from_32<0xEE>(at + made, made_high, flipped, source, k);
                position += made + made_high;
                next += 32;
                value_first = run_codes >> 31;
            } else {
                position += made;
                next += 16;
                value_first = run_codes >> 15 & 1;
            }
            if constexpr (across)
                for (const auto taken = static_cast<unsigned>(next - from);
                     position >= rows->row_end;)
                    if (!rows->next_row(from,
                                        ending_at(ends, rows->row_end - at_start, made, taken),
                                        run_codes))
                        return position;
            continue;
        }
        // The first 16 alone.
        unsigned taken = 16;
        if (made > 64 || made >= room) [[unlikely]] {
            // The codes that end within 64 and begin before the row's end.
            std::uint32_t code_starts =
                (run_codes | ~(run_bytes | run_codes << 1 | value_first)) & 0xFFFF;
            __m128i begins = _mm_sub_epi8(low_ends, _mm256_castsi256_si128(lengths));
            auto before = static_cast<char>(std::min(room, 64u));
            auto past = static_cast<std::uint32_t>(
                _mm_movemask_epi8(
                    _mm_cmpeq_epi8(_mm_max_epu8(low_ends, _mm_set1_epi8(65)), low_ends)) |
                _mm_movemask_epi8(
                    _mm_cmpeq_epi8(_mm_max_epu8(begins, _mm_set1_epi8(before)), begins)));
            taken = _tzcnt_u32((past & code_starts) | 1u << 16);
            made = end_at(low_ends, taken);
        }
        __m256i low = _mm256_broadcastsi128_si256(_mm_min_epu8(low_ends, _mm_set1_epi8(127)));
        __m256i low_source = _mm256_broadcastsi128_si256(_mm256_castsi256_si128(source));
        __m256i at = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                      18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        for (unsigned half = 0;;) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + position + half),
                                _mm256_shuffle_epi8(low_source, code_of(low, at, k)));
            half += 32;
            if (half >= made) [[likely]]
                break;
            at = _mm256_add_epi8(at, _mm256_set1_epi8(32));
        }
        position += made;
        next += taken;
        value_first = run_codes >> 15 & taken >> 4;
        // Where it passed a second row's end too, the rows taken as one end here: the next step
        // would find that end behind it.
        if constexpr (across)
            if (position >= rows->row_end &&
                (!rows->next_row(from, ending_at(ends, rows->row_end - at_start, 255, taken),
                                 run_codes) ||
                 position >= rows->row_end))
                return position;
    }
    next += value_first;
    return position;
}

TAVIRO_WIDE_TARGET unsigned decode_codes_wide(BYTE* row, unsigned position, unsigned length,
                                              bool& coded) {
    const BYTE* next = PCXInput.next;
    const BYTE* const end = PCXInput.end;
    const BYTE* const start = next;
    unsigned stored = std::min(length, unsigned{row_bytes});
    position = wide_steps<false>(row, position, stored, next, end, WideConstants());
    position = finish_codes(row, position, stored, length, next, end);
    coded = coded || next != start;
    PCXInput.next = next;
    return position;
}

// Rows of length bytes (at most row_bytes) into dest, one after another, as far as the wide steps
// reach in the block read: how many. They are decoded as one, each row going on from where the
// last ended, while each ends where a code does; the row that the block ends in, or that a run
// goes on past, is left to be decoded again the usual way.
TAVIRO_WIDE_TARGET unsigned decode_rows_wide(BYTE* dest, unsigned rows, unsigned length) {
    const BYTE* next = PCXInput.next;
    RowsAcross across{length, length, next};
    wide_steps<true>(dest, 0, rows * length, next, PCXInput.end, WideConstants(), &across);
    PCXInput.next = across.row_codes;
    return across.done;
}
#endif

// Decodes the codes in memory from position on, as long as the row is shorter than length and
// a whole code is left; coded tells that one was taken (a row of no bytes takes its one code in
// decode_row). Each kind of code advances by a constant of its own, so that the next code's address
// does not wait for this one's byte. Most codes are literals and runs of a few bytes:
// short_codes, when it can, takes many of them at once, up to the row's end.
template <class ShortRuns, class ShortCodes>
[[gnu::always_inline]] inline unsigned
decode_codes_with(BYTE* row, unsigned position, unsigned length, bool& coded, ShortRuns short_runs,
                  ShortCodes short_codes) {
    const BYTE* next = PCXInput.next;
    const BYTE* const end = PCXInput.end;
    const BYTE* const start = next;
    auto left = [&] { return static_cast<std::size_t>(end - next); };
    unsigned stored = std::min(length, unsigned{row_bytes});
    // Each step of the first loop reads up to 16 code bytes. short_codes stores at most 64 bytes
    // from a position in the row; the other wide steps take codes that make at most 16 bytes
    // (the second of two runs starts within 15), so they run while 16 bytes of the row are left.
    const int wide_end = static_cast<int>(stored) - 16;
    const BYTE* const wide_stop = left() >= 16 ? end - 15 : next;
    while (position < stored && next < wide_stop) {
        bool wide = static_cast<int>(position) <= wide_end;
        if (wide) {
            if (unsigned taken = short_runs(next, row, position)) {
                next += taken;
                continue;
            }
            // Two runs of fewer than 16 bytes.
            std::uint32_t codes =
                next[0] | next[1] << 8 | next[2] << 16 | static_cast<std::uint32_t>(next[3]) << 24;
            if ((codes & 0x00F000F0) == 0x00C000C0) {
                unsigned first = next[0] & 0x0Fu;
                std::memcpy(row + position, run_patterns.of[next[1]], 16);
                std::memcpy(row + position + first, run_patterns.of[next[3]], 16);
                position += first + (next[2] & 0x0Fu);
                next += 4;
                continue;
            }
        }
        if (unsigned taken = short_codes(next, row, position, stored)) {
            next += taken;
            continue;
        }
        // Eight literals: no byte of them has both top bits set.
        std::uint64_t eight;
        std::memcpy(&eight, next, 8);
        if (wide && (eight & eight << 1 & 0x8080808080808080) == 0) {
            std::memcpy(row + position, next, 8);
            position += 8;
            next += 8;
            continue;
        }
        next += take_code(row, position, next);
    }
    position = finish_codes(row, position, stored, length, next, end);
    coded = coded || next != start;
    PCXInput.next = next;
    return position;
}

unsigned decode_codes_plain(BYTE* row, unsigned position, unsigned length, bool& coded) {
    return decode_codes_with(
        row, position, length, coded, [](const BYTE*, BYTE*, unsigned&) { return 0u; },
        [](const BYTE*, BYTE*, unsigned&, unsigned) { return 0u; });
}

#if defined(__x86_64__) && defined(TAVIRO_PICTURE_SHUFFLES)
TAVIRO_CODES_TARGET unsigned decode_codes_by_shuffles(BYTE* row, unsigned position, unsigned length,
                                                      bool& coded) {
    return decode_codes_with(row, position, length, coded, store_short_runs, store_short_codes);
}
// Chosen while static objects are made, which may come before the processor's features are
// read for __builtin_cpu_supports.
bool has_shuffles_and_bit_deposits() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
bool has_wide_shuffles() {
    __builtin_cpu_init();
    return has_shuffles_and_bit_deposits() && __builtin_cpu_supports("avx2");
}
// The widest steps the processor has, or narrower ones by name (see picture_steps.h).
using DecodeCodes = unsigned (*)(BYTE*, unsigned, unsigned, bool&);
DecodeCodes decode_codes_named(const char* steps) {
    auto named = [&](const char* name) { return steps && std::strcmp(steps, name) == 0; };
    if (named("plain"))
        return decode_codes_plain;
    if (has_wide_shuffles() && !named("ssse3"))
        return decode_codes_wide;
    return has_shuffles_and_bit_deposits() ? decode_codes_by_shuffles : decode_codes_plain;
}
DecodeCodes decode_codes = decode_codes_named(std::getenv("TAVIRO_PICTURE_STEPS"));
#else
const auto decode_codes = decode_codes_plain;
#endif

// A code across two blocks, or at the end of the file (false).
bool decode_one_code(BYTE* row, unsigned& position) {
    BYTE code[2] = {};
    if (read_input(code, 1) != 1 || (is_run(code[0]) && read_input(code + 1, 1) != 1))
        return false;
    position = decode_code(row, position, code[0], code[1]);
    return true;
}

// The decoded part of the row goes to PCXDecodeBuf; what lies past it there stays as it was.
void keep_decoded(const BYTE* row, unsigned position, unsigned length) {
    unsigned decoded = std::min(position, unsigned{row_bytes});
    if (row == PCXRowBuf) {
        std::memcpy(PCXDecodeBuf, PCXRowBuf, decoded);
        return;
    }
    // The stores past the decoded part put back: none reaches widest_run past the row's length.
    unsigned spoilt =
        std::min(std::min(length, unsigned{row_bytes}) + widest_run, unsigned{row_bytes});
    if (spoilt > decoded)
        std::memcpy(PCXDecodeBuf + decoded, PCXLineBuf + decoded, spoilt - decoded);
}

std::uint16_t row_length() {
    return static_cast<std::uint16_t>(PCXData[65] * header_word(66));
}

// Decodes a row into row, from position 0; false if the file ends before it is done, position
// then how far it came.
bool decode_row(BYTE* row, unsigned length, unsigned& position) {
    position = 0;
    bool coded = false;
    while (position < length || !coded) {
        position = decode_codes(row, position, length, coded);
        if (coded && position >= length)
            break;
        if (!decode_one_code(row, position))
            return false;
        coded = true;
    }
    return true;
}

// A whole row decoded straight into a picture (see read_row_into) that PCXLineBuf and
// PCXDecodeBuf do not hold yet; they take it when next used.
const BYTE* PCXLineAt = nullptr;

void settle_line() {
    if (!PCXLineAt)
        return;
    std::memcpy(PCXLineBuf, PCXLineAt, row_bytes);
    std::memcpy(PCXDecodeBuf, PCXLineAt, row_bytes);
    PCXLineAt = nullptr;
}

void note_cut_short() {
    PCXDecodeIsLine = false;
    PCXCutShort = true;
}

// A row is decoded in PCXDecodeBuf itself while PCXLineBuf holds the same bytes, whence the
// bytes that the stores past the row's end spoil are put back; then only the decoded part
// differs, and only it is copied.
std::int16_t ReadPCXFileLine(int) {
    settle_line();
    unsigned length = row_length();
    bool in_place = PCXDecodeIsLine && ImageWidth >= row_bytes;
    BYTE* row = in_place ? PCXDecodeBuf : PCXRowBuf;
    unsigned position;
    bool whole = decode_row(row, length, position);
    keep_decoded(row, position, length);
    if (!whole) {
        note_cut_short();
        return 0;
    }
    if (in_place && ImageWidth == row_bytes)
        std::memcpy(PCXLineBuf, PCXDecodeBuf, std::min(position, unsigned{row_bytes}));
    else
        memtomem(line_segment, line_offset, decode_segment, decode_offset, ImageWidth, 1);
    PCXDecodeIsLine = true;
    return 1;
}

// ReadPCXFileLine and the copy of PCXLineBuf into dest. A row that fills the decode buffer
// whole, while that holds the last whole row, is decoded straight into dest when dest has room
// for a run's widest store past its end.
void read_row_into(BYTE* dest, bool room_past) {
    unsigned length = row_length();
    if (room_past && length >= row_bytes && PCXDecodeIsLine) {
        unsigned position;
        if (decode_row(dest, length, position)) {
            PCXLineAt = dest;
            return;
        }
        settle_line();
        std::memcpy(PCXDecodeBuf, dest, std::min(position, unsigned{row_bytes}));
        note_cut_short();
    } else {
        ReadPCXFileLine(PCXFp);
    }
    std::memcpy(dest, PCXLineBuf, ImageWidth);
}

// Of rows rows of the row length, as many as decode_rows_wide takes into dest, each length
// after the last, with room past the last for the stores past its end. The wide steps alone go
// on from row to row; the other decoders take a row at a time (none here).
unsigned rows_across(BYTE* dest, unsigned rows, unsigned length) {
#if defined(__x86_64__) && defined(TAVIRO_PICTURE_SHUFFLES)
    if (rows == 0 || length == 0 || length > row_bytes || decode_codes != decode_codes_wide ||
        !PCXDecodeIsLine)
        return 0;
    return decode_rows_wide(dest, rows, length);
#else
    (void)dest, (void)rows, (void)length;
    return 0;
#endif
}

// Of rows whole rows of a picture, as many as rows_across takes straight into dest (rows that
// fill the width, and room past each for the stores past its end); PCXLineBuf and PCXDecodeBuf
// take the last when next used.
std::uint16_t rows_straight(BYTE* dest, unsigned rows) {
    if (row_length() != row_bytes || ImageWidth != row_bytes)
        return 0;
    unsigned done = rows_across(dest, rows, row_bytes);
    if (done > 0)
        PCXLineAt = dest + (done - 1) * row_bytes;
    return static_cast<std::uint16_t>(done);
}

// A sprite's rows decoded one after another, up to its height or the room here, then each in turn
// to the screen, PCXLineBuf left as ReadPCXFileLine would leave it. In the data segment, so that
// each row goes to the screen from where it was decoded.
constexpr unsigned sprite_rows_room = 16384;
BYTE* const PCXSpriteRows = pc::data_segment_alloc(sprite_rows_room + widest_run);
const std::uint16_t sprite_rows_segment = pc::far_segment(PCXSpriteRows);
const std::uint16_t sprite_rows_offset = pc::far_offset(PCXSpriteRows);

void to_dac_intensities() {
    for (int i = 1; i < palette_block; ++i)
        PCXPalette[i] >>= 2;
}

void take_master_palette() {
    for (int i = 0; i < dac_register_count; ++i) {
        R_[i] = PCXPalette[1 + 3 * i];
        G_[i] = PCXPalette[2 + 3 * i];
        B_[i] = PCXPalette[3 + 3 * i];
    }
}

// The rows go to (x, y) on; whatever lies off the screen, or past the row buffer, is decoded
// and dropped.
void draw_sprite(BYTE mode, std::int16_t x, std::int16_t y) {
    std::uint16_t width = static_cast<std::uint16_t>(header_word(8) + 1);
    std::uint16_t height = static_cast<std::uint16_t>(header_word(10) + 1);
    int first = std::max(0, -x);
    int last = std::min({int{width}, int{row_bytes}, 320 - x});
    auto draw_from = [&](int row, std::uint16_t segment, unsigned offset) {
        if (row < 0 || row >= 200 || first >= last)
            return;
        memtomem(pc::video_segment, static_cast<std::uint16_t>(row * 320 + x + first), segment,
                 static_cast<std::uint16_t>(offset + first),
                 static_cast<std::uint16_t>(last - first), mode);
    };
    auto draw_line = [&](int row) { draw_from(row, line_segment, line_offset); };
    unsigned length = row_length();
    bool across = length > 0 && ImageWidth == row_bytes;
    // Bytes shown past the row's length come from what PCXLineBuf held before.
    bool shown_within = last <= static_cast<int>(length);
    int i = 0;
    for (bool whole = true; i < height && whole;) {
        unsigned rows =
            across ? rows_across(
                         PCXSpriteRows,
                         std::min<unsigned>(height - i, sprite_rows_room / std::max(length, 1u)),
                         length)
                   : 0;
        for (unsigned r = 0; r < rows; ++r, ++i) {
            if (shown_within) {
                draw_from(y + i, sprite_rows_segment, sprite_rows_offset + r * length);
            } else {
                std::memcpy(PCXLineBuf, PCXSpriteRows + r * length, length);
                draw_line(y + i);
            }
        }
        if (rows > 0) {
            std::memcpy(PCXLineBuf, PCXSpriteRows + (rows - 1) * length, length);
            std::memcpy(PCXDecodeBuf, PCXLineBuf, length);
        }
        if (i < height) {
            whole = ReadPCXFileLine(PCXFp) != 0;
            draw_line(y + i++);
        }
    }
    // Once the file has ended, every row left repeats the line buffer and reads nothing: a
    // header's height of 65,535 rows costs only the rows on the screen.
    for (int row = std::max(y + i, 0); row < std::min(y + int{height}, 200); ++row)
        draw_line(row);
}

// Only the registers the DAC has.
std::int16_t existing(std::int16_t count) {
    return std::min(count, dac_register_count);
}

struct Intensities {
    BYTE red, green, blue;
};

// One index write; the DAC moves to the next register by itself after every third byte. The
// bytes go out in one string output, red, green, blue of each register in turn.
template <class Levels> void write_registers(BYTE start, std::int16_t count, Levels levels) {
    pc::outportb(dac_write_index, start);
    BYTE data[dac_table];
    int n = std::max<int>(existing(count), 0);
    for (int i = 0; i < n; ++i) {
        Intensities v = levels(i);
        data[3 * i] = v.red;
        data[3 * i + 1] = v.green;
        data[3 * i + 2] = v.blue;
    }
    pc::outportsb(dac_data, data, 3 * static_cast<std::size_t>(n));
}

void dac_block(std::uint16_t service, BYTE* table) {
    pc::Registers regs;
    regs.ax = service;
    regs.bx = 0;
    regs.cx = dac_register_count;
    regs.es_dx = table;
    pc::int10h(regs);
}

void fade(std::int16_t from, std::int16_t to) {
    std::int16_t step = from < to ? 1 : -1;
    for (std::int16_t percent = from;; percent += step) {
        brightCtrl(0, dac_register_count, R_, G_, B_, percent);
        vertical_retrace();
        if (percent == to)
            break;
    }
    brightCtrl(0, dac_register_count, R_, G_, B_, to);
}

// A FIFO, a folder or a device fails at once, as a missing file does.
int open_or_fail(const char* name, int flags, const char* message) {
    int fd = pc::open_regular(name, flags);
    if (fd < 0)
        fatal_exit(message);
    return fd;
}

// Written over, never truncated: a longer file keeps its tail.
int create_palette_file(const char* name) {
    return open_or_fail(name, O_WRONLY | O_CREAT, "File open error!\n");
}

int open_palette_file(const char* name) {
    return open_or_fail(name, O_RDONLY, "File not found!\n");
}

// A write or close that fails, a full disk say, ends the program as a failed open does.
void write_palette_file(const char* name, const BYTE* bytes, std::size_t count) {
    int fd = create_palette_file(name);
    bool written = ::write(fd, bytes, count) == static_cast<ssize_t>(count);
    if (::close(fd) != 0 || !written)
        fatal_exit("File open error!\n");
}

// A short palette file is still loaded as far as it goes; one line on standard error names it.
void read_palette_file(const char* name, int fd, BYTE* block, std::size_t size) {
    ssize_t got = ::read(fd, block, size);
    ::close(fd);
    if (got >= 0 && static_cast<std::size_t>(got) < size)
        std::fprintf(stderr, "%s: the palette file is cut short: %zd of its %zu bytes\n", name, got,
                     size);
}

BYTE* dac_table_block() {
    auto* block = static_cast<BYTE*>(pc::farmalloc(dac_table));
    if (!block)
        fatal_exit("Not enough memory!\n");
    return block;
}

} // namespace

void use_picture_steps(const char* steps) {
#if defined(__x86_64__) && defined(TAVIRO_PICTURE_SHUFFLES)
    decode_codes = decode_codes_named(steps);
#else
    (void)steps;
#endif
}

// --- Pictures -------------------------------------------------------------------------------

// A stream still open from an earlier header is closed, and its read-ahead dropped, so each
// picture is read from its own first byte.
std::int16_t ReadPCXFileHdr(const char* name, std::int16_t flag) {
    close_stream();
    PCXFp = pc::open_regular(picture_file_name(name, flag).c_str(), O_RDONLY);
    if (PCXFp < 0)
        return -1;
    if (read_input(PCXData, sizeof PCXData) != sizeof PCXData) {
        close_stream();
        return -1;
    }
    return 0;
}

void setvgapalette2562(BYTE* table) {
    setvgapalette256(table);
}

void InstallPCXFilePalette() {
    to_dac_intensities();
    if (rgb_check == 0)
        take_master_palette();
    setvgapalette2562(PCXPalette + 1);
    if (rgb_check == 0)
        rgb_check = 1;
}

std::int16_t readpcxfilebuf(const char* name, BYTE** result) {
    open_picture(name, 0);
    note_whole_picture_size();
    // Every byte of it is written below, so it is not zero-filled first.
    auto* buffer =
        static_cast<BYTE*>(pc::farmalloc_unfilled(std::uint32_t{ImageHeight} * ImageWidth));
    if (!buffer)
        fatal_exit("Error Not enough memory for PCX buffer!\n");
    // The block starts its segment and holds every row whole, so a row is a plain copy, or is
    // decoded in place; the next row has room for what a run stores past its row's end.
    for (std::uint16_t r = 0; r < ImageHeight; ++r) {
        r += rows_straight(buffer + std::size_t{r} * ImageWidth, ImageHeight - 1u - r);
        read_row_into(buffer + std::size_t{r} * ImageWidth, r + 1 < ImageHeight);
    }
    read_palette_block();
    close_picture();
    InstallPCXFilePalette();
    *result = buffer;
    return 0;
}

void displaypcxbuf(const BYTE* buffer, BYTE mode) {
    memtomem(pc::video_segment, 0, pc::far_segment(buffer), pc::far_offset(buffer),
             static_cast<std::uint16_t>(ImageWidth * ImageHeight), mode);
}

void brightCtrl(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green,
                const BYTE* blue, std::int16_t percent) {
    auto scaled = [percent](BYTE v) {
        return static_cast<BYTE>(static_cast<std::int16_t>(v * percent) / 100);
    };
    write_registers(start, count, [&](int i) {
        return Intensities{scaled(red[i]), scaled(green[i]), scaled(blue[i])};
    });
}

void Fade_In() {
    fade(0, 100);
}

void Fade_Out() {
    fade(100, 0);
}

// --- Direct display and sprites -------------------------------------------------------------

void displaypcxfile(const char* name, BYTE mode) {
    open_picture(name, 0);
    note_whole_picture_size();
    for (std::uint16_t r = 0; r < ImageHeight; ++r) {
        ReadPCXFileLine(PCXFp);
        memtomem(pc::video_segment, static_cast<std::uint16_t>(r * 320), line_segment, line_offset,
                 ImageWidth, mode);
    }
    read_palette_block();
    InstallPCXFilePalette();
    close_picture();
}

void displaypccfile(const char* name, BYTE mode, std::int16_t x, std::int16_t y) {
    open_picture(name, 1);
    draw_sprite(mode, x, y);
    close_picture();
}

// The sprite's palette becomes the master palette every time, whatever rgb_check says.
void displaypccfile2(const char* name, BYTE mode, std::int16_t x, std::int16_t y) {
    open_picture(name, 1);
    brightCtrl(0, dac_register_count, R_, G_, B_, 0);
    draw_sprite(mode, x, y);
    read_palette_block();
    close_picture();
    to_dac_intensities();
    take_master_palette();
    Fade_In();
}

// --- Palette utilities and palette files ----------------------------------------------------

void setvgapalette256(BYTE* table) {
    dac_block(0x1012, table);
}

void getvgapalette256(BYTE* table) {
    dac_block(0x1017, table);
}

void savergb(const char* name) {
    BYTE* block = dac_table_block();
    getvgapalette256(block);
    write_palette_file(name, block, dac_table);
    pc::farfree(block);
}

void savergb2(const char* name) {
    write_palette_file(name, PCXPalette, palette_block);
}

// The file holds DAC intensities already; neither the DAC nor rgb_check changes.
void loadrgb2(const char* name) {
    read_palette_file(name, open_palette_file(name), PCXPalette, palette_block);
    take_master_palette();
}

void loadrgb(const char* name) {
    int fd = open_palette_file(name);
    BYTE* block = dac_table_block();
    // A short file leaves the rest of the registers black rather than stale heap bytes.
    std::memset(block, 0, dac_table);
    read_palette_file(name, fd, block, dac_table);
    setvgapalette256(block);
    pc::farfree(block);
}

void get1DACR(BYTE reg, BYTE* red, BYTE* green, BYTE* blue) {
    getNDACR(reg, 1, red, green, blue);
}

void getNDACR(BYTE start, std::int16_t count, BYTE* red, BYTE* green, BYTE* blue) {
    pc::outportb(dac_read_index, start);
    for (std::int16_t i = 0; i < existing(count); ++i) {
        red[i] = pc::inportb(dac_data);
        green[i] = pc::inportb(dac_data);
        blue[i] = pc::inportb(dac_data);
    }
}

void set1DACR(BYTE reg, BYTE red, BYTE green, BYTE blue) {
    write_registers(reg, 1, [&](int) { return Intensities{red, green, blue}; });
}

void setNDACR(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green,
              const BYTE* blue) {
    write_registers(start, count, [&](int i) { return Intensities{red[i], green[i], blue[i]}; });
}

// Weights 3, 5 and 2; the division by 10 comes before the percentage, in 16 bits throughout.
void greyCtrl(BYTE start, std::int16_t count, const BYTE* red, const BYTE* green, const BYTE* blue,
              std::int16_t percent) {
    write_registers(start, count, [&](int i) {
        auto level = static_cast<std::int16_t>((3 * red[i] + 5 * green[i] + 2 * blue[i]) / 10);
        auto grey = static_cast<BYTE>(static_cast<std::int16_t>(level * percent) / 100);
        return Intensities{grey, grey, grey};
    });
}

// An 8 x 8 x 4 colour cube: red in bits 7 to 5 of the register, green in 4 to 2, blue in 1, 0.
void setRGBPalette() {
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b)
                set1DACR(static_cast<BYTE>(32 * r + 4 * g + b), static_cast<BYTE>(8 * r + 4),
                         static_cast<BYTE>(8 * g + 4), static_cast<BYTE>(16 * b + 8));
}
