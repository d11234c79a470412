// The PCX reader, the master palette and its fades, direct display and sprites.

#include "test_support.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// Written by Pillow, with Pillow's own reading beside each (fixtures/make_pcx.py).
std::string fixture(const std::string& name) {
    return std::string(TAVIRO_FIXTURES) + "/" + name;
}

class Pictures : public InScratchDir {
  protected:
    // A one-row sprite at the top-left corner: the decoded row as it reaches the screen.
    Bytes decode_one_row(std::uint16_t length, const Bytes& codes, std::uint16_t width) {
        write_file("row.pcx",
                   pcx::header(static_cast<std::uint16_t>(width - 1), 0, length) + codes);
        displaypccfile("row.pcx", 1, 0, 0);
        return Bytes(screen, screen + width);
    }
    Bytes screen_rect(int x, int y, int width, int height) {
        Bytes out;
        for (int r = y; r < y + height; ++r)
            out.insert(out.end(), screen + r * 320 + x, screen + r * 320 + x + width);
        return out;
    }
};

TEST_F(Pictures, CodeBytesStoreRunsAndLiterals) {
    struct Case {
        const char* what;
        Bytes codes, row;
    } cases[] = {
        {"C5h 07h is a run of five", {0xC5, 0x07, 0x01}, {7, 7, 7, 7, 7, 1}},
        {"C0h stores nothing, still eats its value",
         {0xC0, 0x55, 1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6}},
        {"3Fh and BFh are literals",
         {0x3F, 0xBF, 0xC2, 0xC0, 0xC1, 0xFF, 9},
         {0x3F, 0xBF, 0xC0, 0xC0, 0xFF, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_one_row(6, c.codes, 6), c.row) << c.what;
}

TEST_F(Pictures, ARunIsNotCarriedIntoTheNextRowAndPositionsFromLAreStale) {
    // L = 4. Row 0 runs six 9s past L; row 1 starts with the next code.
    write_file("a.pcx", pcx::header(5, 1, 4) + Bytes{0xC6, 9, 1, 2, 3, 4});
    displaypccfile("a.pcx", 1, 0, 0);
    EXPECT_EQ(screen_rect(0, 0, 6, 2), (Bytes{9, 9, 9, 9, 9, 9, 1, 2, 3, 4, 9, 9}));
    // The next picture, with L = 2, shows what the last one left from position 2 on.
    write_file("b.pcx", pcx::header(5, 0, 2) + Bytes{5, 6});
    displaypccfile("b.pcx", 1, 0, 10);
    EXPECT_EQ(screen_rect(0, 10, 6, 1), (Bytes{5, 6, 3, 4, 9, 9}));
}

// Long rows go through the decoder's wide steps: literals eight at a time, and runs of one or
// two bytes eight or four at a time; a code of another kind among them ends the step before it.
TEST_F(Pictures, LongRowsOfLiteralsAndShortRunsDecodeCodeByCode) {
    struct Case {
        const char* what;
        Bytes codes, row;
    } cases[] = {
        {"80h, BFh, 7Fh and 40h are literals among eight",
         {0x80, 0xBF, 0x7F, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xC3, 0x21},
         {0x80, 0xBF, 0x7F, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x21, 0x21, 0x21}},
        {"runs of one and two, then a literal and a run of three",
         {0xC1, 1, 0xC2, 2, 0xC1, 3, 0xC1, 4, 0xC2, 5, 0xC2, 6, 0xC1, 7, 0xC2, 8, 9, 0xC3, 10},
         {1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 10, 10}},
        {"four runs of one or two, then a run of none",
         {0xC2, 1, 0xC1, 2, 0xC1, 3, 0xC2, 4, 0xC0, 5, 0xC1, 6, 0xC1, 7, 0xC1, 8, 0xC1, 9},
         {1, 1, 2, 3, 4, 4, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        Bytes codes = c.codes, row = c.row;
        for (int i = 0; row.size() < 100; ++i) { // literals up to the row's end
            codes.push_back(static_cast<BYTE>(i & 0x3F));
            row.push_back(static_cast<BYTE>(i & 0x3F));
        }
        EXPECT_EQ(decode_one_row(100, codes, 100), row) << c.what;
    }
}

// The wide steps take several codes at once only where all of them belong to the row and to
// the file: at the last position where one may start, a run of 15 bytes ends the row and the
// next row's run is not taken with it; 15 code bytes before the file's end, the last code,
// whose value the file lacks, is not decoded from what lies past the end.
TEST_F(Pictures, WideStepsStopAtTheRowsEndAndTheFilesEnd) {
    Bytes to_305 = {0xFD, 1, 0xFD, 2, 0xFD, 3, 0xFD, 4, 0xFD, 5}; // five runs of 61
    Bytes row0 = Bytes(61, 1) + Bytes(61, 2) + Bytes(61, 3) + Bytes(61, 4) + Bytes(61, 5);
    write_file("rows.pcx",
               pcx::header(319, 1, 320) + to_305 + Bytes{0xCF, 8, 0xC3, 7} + Bytes(317, 9));
    displaypccfile("rows.pcx", 1, 0, 0);
    EXPECT_EQ(screen_rect(0, 0, 320, 2), row0 + Bytes(15, 8) + Bytes(3, 7) + Bytes(317, 9));

    write_file("nines.pcx", pcx::header(319, 0, 320) + Bytes(320, 9));
    displaypccfile("nines.pcx", 1, 0, 10);
    Bytes cut = {0xFD, 1, 0xFD, 2, 0xFD, 3, 0xFD, 4, 0xC0 | 60, 5}; // to 304
    for (int i = 0; i < 7; ++i)
        cut = cut + Bytes{0xC2, 6};
    write_file("cut.pcx", pcx::header(319, 0, 320) + cut + Bytes{0xC2});
    ::testing::internal::CaptureStderr();
    displaypccfile("cut.pcx", 1, 0, 10);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(screen_rect(0, 10, 320, 1), Bytes(320, 9));
}

// Codes of every kind in every order, 200 rows of length codes each: runs of 0 to 63 bytes (most
// of them short, as in drawn pictures), literals alone and in groups, runs that reach past the
// row's end (unless ending_with_rows). The rows are what decoding the codes one at a time into one
// 320-byte buffer gives, whose bytes from length on keep what the rows before left there.
struct CodedRows {
    Bytes codes, pixels;
};

CodedRows random_rows(unsigned seed, unsigned length, bool ending_with_rows = false) {
    unsigned state = seed;
    auto next = [&](unsigned n) {
        state = state * 1103515245 + 12345;
        return (state >> 16) % n;
    };
    CodedRows out;
    Bytes row(320);
    for (int r = 0; r < 200; ++r) {
        unsigned position = 0;
        do {
            unsigned kind = next(8);
            if (kind < 3) { // a literal, or several
                for (unsigned k = 0, n = kind == 0 ? 1 : 1 + next(12); k < n && position < length;
                     ++k) {
                    auto literal = static_cast<BYTE>(next(0xC0));
                    out.codes.push_back(literal);
                    row[position++] = literal;
                }
                continue;
            }
            unsigned count = kind < 6 ? next(16) : kind == 6 ? 1 + next(2) : next(64);
            if (ending_with_rows)
                count = std::min(count, length - position);
            auto value = static_cast<BYTE>(next(256));
            out.codes = out.codes + Bytes{static_cast<BYTE>(0xC0 | count), value};
            for (unsigned k = 0; k < count; ++k, ++position)
                if (position < 320)
                    row[position] = value;
        } while (position < length);
        out.pixels = out.pixels + row;
    }
    return out;
}

// Whole pictures: the picture holds what decoding the codes one at a time gives.
TEST_F(Pictures, MixedCodesDecodeAsOneCodeAtATime) {
    for (unsigned seed : {1u, 2u, 3u}) {
        CodedRows rows = random_rows(seed, 320);
        write_file("mixed.pcx", pcx::header(319, 199, 320) + rows.codes +
                                    pcx::palette_block(palette_with_seed(4)));
        BYTE* buffer = nullptr;
        readpcxfilebuf("mixed.pcx", &buffer);
        for (int i = 0; i < 64000; ++i)
            ASSERT_EQ(buffer[i], rows.pixels[i])
                << "seed " << seed << ": row " << i / 320 << ", column " << i % 320;
        pc::farfree(buffer);
    }
}

// Sprites whose rows are shorter than the screen's, shown 320 wide: each row's last run reaches
// past its length, or ends with it, and past that the rows before show through.
TEST_F(Pictures, ShortRowsOfMixedCodesDecodeAsOneCodeAtATime) {
    struct Case {
        unsigned length, seed;
        bool ending_with_rows; // so that the rows are decoded one after another as one
    };
    // With rows that end with their codes, seeds 94 and 297 give steps that cross the ends of
    // two rows or more.
    for (auto [length, seed, ending_with_rows] :
         {Case{1, 1, false}, Case{17, 17, false}, Case{64, 64, false}, Case{199, 199, false},
          Case{10, 10, true}, Case{40, 94, true}, Case{30, 297, true}, Case{199, 199, true}}) {
        setvmode(0x13); // the decode buffer from zeros: a sprite of 320 zeros first
        write_file("zeros.pcx",
                   pcx::header(319, 0, 320) + Bytes{0xC0 | 63, 0, 0xC0 | 63, 0, 0xC0 | 63, 0,
                                                    0xC0 | 63, 0, 0xC0 | 63, 0, 0xC5, 0});
        displaypccfile("zeros.pcx", 1, 0, 0);
        CodedRows rows = random_rows(seed, length, ending_with_rows);
        write_file("short.pcx",
                   pcx::header(319, 199, static_cast<std::uint16_t>(length)) + rows.codes);
        displaypccfile("short.pcx", 1, 0, 0);
        for (int i = 0; i < 64000; ++i)
            ASSERT_EQ(screen[i], rows.pixels[i])
                << "length " << length << ", seed " << seed
                << (ending_with_rows ? ", ending with its rows" : "") << ": row " << i / 320
                << ", column " << i % 320;
    }
}

// The decode buffer keeps the last of a sprite's rows, however they were decoded: a sprite cut
// short in its first row leaves the line buffer behind it, and a shorter row after that shows
// the rest of the decode buffer.
TEST_F(Pictures, TheDecodeBufferKeepsASpritesLastRow) {
    Bytes codes, last_row;
    for (int r = 0; r < 200; ++r) { // rows of 250 literals, none running past its row
        last_row.clear();
        for (int j = 0; j < 250; ++j)
            last_row.push_back(static_cast<BYTE>((r + j) & 0x3F));
        codes = codes + last_row;
    }
    // A palette block after the rows, so that the last of them are not the file's last bytes.
    write_file("long.pcx",
               pcx::header(249, 199, 250) + codes + pcx::palette_block(palette_with_seed(4)));
    displaypccfile("long.pcx", 1, 0, 0);
    write_file("cut.pcx", pcx::header(1, 0, 2) + Bytes{5});
    ::testing::internal::CaptureStderr();
    displaypccfile("cut.pcx", 1, 0, 0);
    ::testing::internal::GetCapturedStderr();
    write_file("short.pcx", pcx::header(249, 0, 2) + Bytes{7, 8});
    displaypccfile("short.pcx", 1, 0, 0);
    Bytes shown = Bytes{7, 8} + Bytes(last_row.begin() + 2, last_row.end());
    EXPECT_EQ(screen_rect(0, 0, 250, 1), shown);
}

TEST_F(Pictures, ARowOfNoBytesStillTakesItsOneCode) {
    // L = 0: each row takes one code, a run or a literal, over what the row before left.
    write_file("none.pcx", pcx::header(2, 2, 0) + Bytes{0xC3, 7, 9, 0xC2, 5});
    displaypccfile("none.pcx", 1, 0, 0);
    EXPECT_EQ(screen_rect(0, 0, 3, 3), (Bytes{7, 7, 7, 9, 7, 7, 5, 5, 7}));
}

// The file is read in blocks of 64 KiB: a run whose code byte ends the first block and whose
// value begins the second, and a palette block in the second, read as anywhere else.
// A row cut short keeps in the decode buffer only what it decoded; past that, the row before
// it, which a later picture with a shorter row shows.
TEST_F(Pictures, ARowCutShortLeavesTheRestOfTheDecodeBufferAsItWas) {
    Bytes whole_row;
    for (int i = 0; i < 8; ++i)
        whole_row.insert(whole_row.end(), {0xC0 | 40, 1});
    write_file("cut.pcx", pcx::header(319, 199, 320) + whole_row + Bytes{0xC0 | 10, 2, 0xC5, 3});
    ::testing::internal::CaptureStderr();
    displaypcxfile("cut.pcx", 1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("cut.pcx"));
    write_file("short.pcx", pcx::header(319, 0, 4) + Bytes{0xC4, 9});
    displaypccfile("short.pcx", 1, 0, 0);
    Bytes expected = Bytes(4, 9) + Bytes(6, 2) + Bytes(5, 3) + Bytes(305, 1);
    EXPECT_EQ(screen_rect(0, 0, 320, 1), expected);
}

TEST_F(Pictures, APictureLongerThanOneReadBlockDecodesWhole) {
    auto pixel = [](int r, int c) { return static_cast<BYTE>(0xC0 + (r * 3 + c) % 64); };
    Bytes rows;
    for (int r = 0; r < 200; ++r) {
        Bytes row(320);
        for (int c = 0; c < 320; ++c)
            row[c] = pixel(r, c);
        // Row 0 leads with a literal, so that offset 65535 holds a code byte.
        rows = rows + (r == 0 ? Bytes{0x01} + pcx::coded_bytes(Bytes(row.begin() + 1, row.end()))
                              : pcx::coded_bytes(row));
    }
    Bytes file = pcx::header(319, 199, 320) + rows + pcx::palette_block(palette_with_seed(3));
    ASSERT_EQ(file[65535] & 0xC0, 0xC0);
    ASSERT_GT(file.size(), 65536u * 2 - 4096);
    write_file("long.pcx", file);
    BYTE* buffer = nullptr;
    readpcxfilebuf("long.pcx", &buffer);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 320; ++c)
            ASSERT_EQ(buffer[r * 320 + c], r == 0 && c == 0 ? 1 : pixel(r, c)) << r << ", " << c;
    EXPECT_EQ(dac(), six_bit(palette_with_seed(3)));
    pc::farfree(buffer);
}

TEST_F(Pictures, ACodedRowLongerThanTheBufferIsClipped) {
    Bytes row(400);
    for (int i = 0; i < 400; ++i)
        row[i] = static_cast<BYTE>(1 + i % 150);
    // A run reaching from 318 past the end, then a long literal tail; row 1 follows it.
    Bytes codes = pcx::coded_bytes(Bytes(row.begin(), row.begin() + 318)) + Bytes{0xFF, 0x33} +
                  pcx::coded_bytes(Bytes(row.begin() + 381, row.end())) + Bytes{0x21, 0x22};
    write_file("wide.pcx", pcx::header(319, 1, 400) + codes + Bytes(398, 0x01));
    displaypccfile("wide.pcx", 1, 0, 0);
    Bytes first(row.begin(), row.begin() + 318);
    first.insert(first.end(), {0x33, 0x33});
    EXPECT_EQ(screen_rect(0, 0, 320, 1), first);
    EXPECT_EQ(screen[320], 0x21);
    EXPECT_EQ(screen[321], 0x22);
    EXPECT_EQ(screen[322], 0x01);
}

TEST_F(Pictures, PillowPicturesDecodeAsPillowReadsThem) {
    BYTE* buffer = nullptr;
    ASSERT_EQ(readpcxfilebuf(fixture("picture.pcx").c_str(), &buffer), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Bytes(buffer, buffer + 64000), read_file(fixture("picture.raw")));
    EXPECT_EQ(dac(), six_bit(read_file(fixture("picture.pal"))));
    displaypcxbuf(buffer, 1);
    EXPECT_EQ(Bytes(screen, screen + 64000), read_file(fixture("picture.raw")));
    pc::farfree(buffer);

    std::fill(screen, screen + 64000, 0);
    setvgapalette256(Bytes(768, 0).data());
    displaypcxfile(fixture("picture.pcx").c_str(), 1);
    EXPECT_EQ(Bytes(screen, screen + 64000), read_file(fixture("picture.raw")));
    EXPECT_EQ(dac(), six_bit(read_file(fixture("picture.pal"))));
}

TEST_F(Pictures, PaletteIntensitiesLoseTheirLowTwoBits) {
    // Register 2 of the fixture is (255, 4, 3).
    BYTE* buffer = nullptr;
    readpcxfilebuf(fixture("picture.pcx").c_str(), &buffer);
    EXPECT_EQ(Bytes(pc::dac_registers() + 6, pc::dac_registers() + 9), (Bytes{63, 1, 0}));
    pc::farfree(buffer);
}

TEST_F(Pictures, APictureBufferIsAllocatedPerReadAndReleasedByItsCaller) {
    std::uint32_t before = pc::far_bytes_in_use();
    BYTE* buffer = nullptr;
    readpcxfilebuf(fixture("picture.pcx").c_str(), &buffer);
    EXPECT_EQ(pc::far_bytes_in_use(), before + 64000);
    pc::farfree(buffer);
    EXPECT_EQ(pc::far_bytes_in_use(), before);
}

TEST_F(Pictures, ATruncatedPictureRepeatsItsLastCompleteRowAndKeepsTheOldPalette) {
    Bytes old_palette = palette_with_seed(1);
    Bytes full;
    for (int r = 0; r < 200; ++r)
        full = full + pcx::coded_bytes(Bytes(320, static_cast<BYTE>(r + 1)));
    write_file("old.pcx", pcx::header(319, 199, 320) + full + pcx::palette_block(old_palette));
    BYTE* buffer = nullptr;
    ::testing::internal::CaptureStderr();
    readpcxfilebuf("old.pcx", &buffer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    pc::farfree(buffer);

    // Rows 0 to 2 whole, row 3 cut off: no palette at all.
    Bytes rows = pcx::coded_bytes(Bytes(320, 40)) + pcx::coded_bytes(Bytes(320, 41)) +
                 pcx::coded_bytes(Bytes(320, 42)) + pcx::coded_bytes(Bytes(100, 43));
    write_file("cut.pcx", pcx::header(319, 199, 320) + rows);
    ::testing::internal::CaptureStderr();
    readpcxfilebuf("cut.pcx", &buffer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cut.pcx: the picture ends before its last row\n");
    for (int r = 0; r < 200; ++r) {
        BYTE expected = static_cast<BYTE>(r < 3 ? 40 + r : 42);
        ASSERT_EQ(std::count(buffer + r * 320, buffer + r * 320 + 320, expected), 320) << r;
    }
    pc::farfree(buffer);
    // The old block, converted once by its own install and once more now.
    EXPECT_EQ(dac(), six_bit(six_bit(old_palette)));

    // Whole rows, then the marker and ten registers: the rest of the block is stale.
    Bytes fresh = palette_with_seed(2);
    write_file("short.pcx", pcx::header(319, 199, 320) + full +
                                pcx::palette_block(Bytes(fresh.begin(), fresh.begin() + 30)));
    readpcxfilebuf("short.pcx", &buffer);
    pc::farfree(buffer);
    Bytes expected = six_bit(six_bit(six_bit(old_palette)));
    std::copy(fresh.begin(), fresh.begin() + 30, expected.begin());
    for (int i = 0; i < 30; ++i)
        expected[i] >>= 2;
    EXPECT_EQ(dac(), expected);
}

long open_files() {
    auto fds = std::filesystem::directory_iterator("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
}

TEST_F(Pictures, AShortHeaderLeavesNoFileOpen) {
    write_file("short.pcc", Bytes(127, 0));
    auto before = open_files();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadPCXFileHdr("short", 0), -1);
    EXPECT_EQ(open_files(), before);
}

// A header read on its own, of the same file or of another, leaves the next picture routine
// reading its own file from the start, and no file open once that routine is done.
TEST_F(Pictures, AHeaderReadBeforeAPictureSpoilsNothing) {
    const std::string sprite = fixture("sprite.pcx"), picture = fixture("picture.pcx");
    auto before = open_files();
    for (const std::string& first : {sprite, picture}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(ReadPCXFileHdr(first.c_str(), 1), 0);
        ::testing::internal::CaptureStderr();
        displaypccfile(sprite.c_str(), 1, 85, 56);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(screen_rect(85, 56, 49, 30), read_file(fixture("sprite.raw")));

        ASSERT_EQ(ReadPCXFileHdr(first.c_str(), 1), 0);
        BYTE* buffer = nullptr;
        readpcxfilebuf(picture.c_str(), &buffer);
        EXPECT_EQ(Bytes(buffer, buffer + 64000), read_file(fixture("picture.raw")));
        EXPECT_EQ(PCXData[8] | PCXData[9] << 8, 319); // Xmax
        pc::farfree(buffer);
    }
    EXPECT_EQ(open_files(), before);
}

// Readable but odd pictures are read as ever, and named in one line on standard error.
TEST_F(Pictures, APictureOfAnotherSizeOrACutPaletteIsNamed) {
    Bytes rgb = palette_with_seed(3);
    Bytes good = flat_picture(7, rgb);
    Bytes big = good;
    big[8] = 0x7F, big[9] = 0x02, big[10] = 0xDF, big[11] = 0x01; // Xmax 639, Ymax 479
    Bytes cut_palette(good.begin(), good.end() - 669);
    Bytes cut_rows(good.begin(), good.begin() + 128 + 100 * 16);
    struct Case {
        const char* name;
        const Bytes& file;
        std::string err;
    } cases[] = {
        {"good.pcx", good, ""},
        {"big.pcx", big, "big.pcx: the picture is 640 x 480, read as 320 x 200\n"},
        {"cut_palette.pcx", cut_palette,
         "cut_palette.pcx: the palette block is cut short: 100 of its 769 bytes\n"},
        {"cut_rows.pcx", cut_rows, "cut_rows.pcx: the picture ends before its last row\n"},
    };
    for (const Case& c : cases) {
        write_file(c.name, c.file);
        for (bool to_buffer : {true, false}) {
            std::fill(screen, screen + 64000, 0);
            ::testing::internal::CaptureStderr();
            if (to_buffer) {
                BYTE* buffer = nullptr;
                readpcxfilebuf(c.name, &buffer);
                displaypcxbuf(buffer, 1);
                pc::farfree(buffer);
            } else {
                displaypcxfile(c.name, 1);
            }
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.name;
            EXPECT_EQ(std::count(screen, screen + 64000, 7), 64000) << c.name;
        }
    }
}

TEST_F(Pictures, BrightCtrlScalesByPercentRoundingDown) {
    struct Case {
        std::int16_t percent;
        BYTE written;
    } cases[] = {{100, 63}, {50, 31}, {1, 0}, {0, 0}};
    const BYTE v = 63;
    for (const Case& c : cases) {
        brightCtrl(5, 1, &v, &v, &v, c.percent);
        EXPECT_EQ(Bytes(pc::dac_registers() + 15, pc::dac_registers() + 18), Bytes(3, c.written))
            << c.percent;
    }
}

TEST_F(Pictures, FadesWriteTheDac102TimesAndWait101Retraces) {
    set_master_palette(six_bit(palette_with_seed(3)));
    auto scaled = [](const Bytes& p, int percent) {
        Bytes out(p);
        for (BYTE& b : out)
            b = static_cast<BYTE>(b * percent / 100);
        return out;
    };
    struct Case {
        const char* what;
        void (*fade)();
        int first, step;
    } cases[] = {{"in", Fade_In, 0, 1}, {"out", Fade_Out, 100, -1}};
    for (const Case& c : cases) {
        std::vector<pc::PortAccess> ports;
        std::vector<Bytes> shown;
        displays::headless::on_frame(
            [&](const displays::headless::Frame& f) { shown.emplace_back(f.dac, f.dac + 768); });
        std::int64_t start = displays::headless::frame_number();
        pc::trace_ports(&ports);
        c.fade();
        pc::trace_ports(nullptr);
        displays::headless::on_frame(nullptr);
        EXPECT_EQ(displays::headless::frame_number() - start, 101) << c.what;
        auto index_writes = std::count_if(ports.begin(), ports.end(), [](const pc::PortAccess& a) {
            return a.write && a.port == pc::dac_write_index && a.value == 0;
        });
        auto data = std::count_if(ports.begin(), ports.end(),
                                  [](const pc::PortAccess& a) { return a.port == pc::dac_data; });
        EXPECT_EQ(index_writes, 102) << c.what;
        EXPECT_EQ(data, 102 * 768) << c.what;
        ASSERT_EQ(shown.size(), 101u) << c.what;
        for (int k = 0; k < 101; ++k)
            ASSERT_EQ(shown[k], scaled(master_palette(), c.first + c.step * k)) << c.what << k;
        EXPECT_EQ(dac(), scaled(master_palette(), c.first + c.step * 100)) << c.what;
    }
}

TEST_F(Pictures, ASpriteTouchesOnlyItsRectangle) {
    // Xmax 49, Ymax 29 at (85, 56): columns 85 to 134 of rows 56 to 85.
    Bytes codes, pixels;
    for (int r = 0; r < 30; ++r) {
        Bytes row(50);
        for (int x = 0; x < 50; ++x)
            row[x] = static_cast<BYTE>(1 + (r * 50 + x) % 250);
        codes = codes + pcx::coded_bytes(row);
        pixels = pixels + row;
    }
    write_file("frame.ani", pcx::header(49, 29, 50) + codes);
    std::fill(screen, screen + 64000, 0xFF);
    displaypccfile("frame.ani", 1, 85, 56);
    EXPECT_EQ(screen_rect(85, 56, 50, 30), pixels);
    EXPECT_EQ(std::count(screen, screen + 64000, 0xFF), 64000 - 50 * 30);
}

TEST_F(Pictures, CopyModeZeroLeavesTheScreenUnderColourZero) {
    const Bytes sprite = read_file(fixture("sprite.raw")); // 49 x 30
    for (BYTE mode : {0, 1}) {
        std::fill(screen, screen + 64000, 0x77);
        displaypccfile(fixture("sprite.pcx").c_str(), mode, 10, 20);
        Bytes expected(sprite);
        if (mode == 0)
            std::replace(expected.begin(), expected.end(), BYTE{0}, BYTE{0x77});
        EXPECT_EQ(screen_rect(10, 20, 49, 30), expected) << int{mode};
        Bytes drawn = screen_rect(10, 20, 49, 30);
        EXPECT_EQ(std::count(screen, screen + 64000, 0x77) -
                      std::count(drawn.begin(), drawn.end(), 0x77),
                  64000 - 49 * 30)
            << int{mode};
    }
}

TEST_F(Pictures, YmaxZeroDrawsOneRow) {
    write_file("line.pcx", pcx::header(9, 0, 10) + Bytes(20, 3));
    displaypccfile("line.pcx", 1, 0, 0);
    EXPECT_EQ(std::count(screen, screen + 64000, 3), 10);
}

TEST_F(Pictures, DisplaypccfileLeavesTheDacAndTheMasterPaletteAlone) {
    const Bytes master = six_bit(palette_with_seed(8));
    set_master_palette(master);
    Bytes before_dac = dac(), before_master = master_palette();
    displaypccfile(fixture("sprite.pcx").c_str(), 1, 0, 0);
    EXPECT_EQ(dac(), before_dac);
    EXPECT_EQ(master_palette(), before_master);
}

// A sprite whose file ends after three whole rows and part of a fourth: every row from the
// fourth on repeats the third, on the screen wherever it falls, however tall the header says
// the sprite is.
TEST_F(Pictures, ASpriteCutShortRepeatsItsLastWholeRowDownToItsHeight) {
    struct Case {
        std::uint16_t ymax;
        std::int16_t y;
    } cases[] = {{9, 0}, {9, -2}, {9, -5}, {9, 195}, {65534, -100}, {65534, -32000}};
    Bytes codes;
    for (BYTE colour : {41, 42, 43})
        codes = codes + Bytes{0xC4, colour};
    codes = codes + Bytes{0xC2, 44};
    for (const Case& c : cases) {
        write_file("cut.pcx", pcx::header(3, c.ymax, 4) + codes);
        std::fill(screen, screen + 64000, 0);
        ::testing::internal::CaptureStderr();
        displaypccfile("cut.pcx", 1, 10, c.y);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "cut.pcx: the picture ends before its last row\n");
        for (int row = 0; row < 200; ++row) {
            int i = row - c.y;
            BYTE expected = i < 0 || i > c.ymax ? 0 : static_cast<BYTE>(41 + std::min(i, 2));
            ASSERT_EQ(screen_rect(10, row, 4, 1), Bytes(4, expected))
                << "ymax " << c.ymax << ", y " << c.y << ", row " << row;
        }
    }
}

TEST_F(Pictures, SpritesOffTheScreenAreClipped) {
    // 30 x 20, every pixel 5.
    struct Case {
        std::int16_t x, y;
        int left, top, right, bottom; // the part expected on the screen, exclusive ends
    } cases[] = {
        {-10, -5, 0, 0, 20, 15},    {300, 190, 300, 190, 320, 200}, {-40, 0, 0, 0, 0, 0},
        {0, 200, 0, 0, 0, 0},       {-32768, -32768, 0, 0, 0, 0},   {32767, 32767, 0, 0, 0, 0},
        {100, -19, 100, 0, 130, 1},
    };
    Bytes codes;
    for (int r = 0; r < 20; ++r)
        codes = codes + Bytes{0xDE, 5};
    write_file("box.pcx", pcx::header(29, 19, 30) + codes);
    for (const Case& c : cases) {
        std::fill(screen, screen + 65536, 0);
        displaypccfile("box.pcx", 1, c.x, c.y);
        long inside = (c.right - c.left) * (c.bottom - c.top);
        EXPECT_EQ(std::count(screen, screen + 65536, 5), inside) << c.x << "," << c.y;
        if (inside) {
            EXPECT_EQ(screen_rect(c.left, c.top, c.right - c.left, c.bottom - c.top),
                      Bytes(inside, 5));
        }
    }
}

TEST_F(Pictures, SpritesWiderThanTheRowBufferOrOfNoWidthAreClipped) {
    struct Case {
        std::uint16_t xmax;
        long drawn;
    } cases[] = {{399, 320}, {0xFFFF, 0}};
    for (const Case& c : cases) {
        std::fill(screen, screen + 65536, 0);
        write_file("w.pcx", pcx::header(c.xmax, 0, 320) +
                                Bytes{0xFF, 4, 0xFF, 4, 0xFF, 4, 0xFF, 4, 0xFF, 4, 0xFF, 4});
        displaypccfile("w.pcx", 1, 0, 0);
        EXPECT_EQ(std::count(screen, screen + 65536, 4), c.drawn) << c.xmax;
    }
}

TEST_F(Pictures, ANameWithoutADotGetsTheRoutinesDefaultExtension) {
    const Bytes sprite = pcx::header(0, 0, 1) + Bytes{7} + pcx::palette_block(Bytes(768, 0));
    const Bytes picture = flat_picture(7, Bytes(768, 0));
    std::filesystem::create_directory("dir.d");
    const std::string long_name(100, 'n');
    struct Case {
        const char* what;
        std::string name, opened;
        bool sprite;
    } cases[] = {
        {"picture", "pic", "pic.pcc", false},
        {"sprite", "spr", "spr.pcx", true},
        {"dotted", "exd0.dat", "exd0.dat", false},
        {"dot in the directory", "dir.d/pic", "dir.d/pic", false},
        {"long picture name", long_name, long_name + ".pcc", false},
        {"long sprite name", long_name, long_name + ".pcx", true},
    };
    for (const Case& c : cases) {
        write_file(c.opened, c.sprite ? sprite : picture);
        std::fill(screen, screen + 64000, 0);
        if (c.sprite) {
            displaypccfile(c.name.c_str(), 1, 0, 0);
            displaypccfile2(c.name.c_str(), 1, 1, 0);
            EXPECT_EQ(std::count(screen, screen + 64000, 7), 2) << c.what;
        } else {
            BYTE* buffer = nullptr;
            readpcxfilebuf(c.name.c_str(), &buffer);
            EXPECT_EQ(std::count(buffer, buffer + 64000, 7), 64000) << c.what;
            pc::farfree(buffer);
            displaypcxfile(c.name.c_str(), 1);
            EXPECT_EQ(std::count(screen, screen + 64000, 7), 64000) << c.what;
        }
        std::filesystem::remove(c.opened);
    }
}

TEST_F(Pictures, TheMasterPaletteComesFromTheFirstInstallOnly) {
    in_fresh_program([this] {
        Bytes first = palette_with_seed(4), second = palette_with_seed(5),
              sprite = palette_with_seed(6);
        write_file("first.pcx", flat_picture(1, first));
        write_file("second.pcx", flat_picture(1, second));
        write_file("s.pcx", pcx::header(1, 1, 2) + Bytes{1, 1, 1, 1} + pcx::palette_block(sprite));
        EXPECT_EQ(rgb_check, 0);
        EXPECT_EQ(master_palette(), Bytes(768, 0));

        BYTE* buffer = nullptr;
        readpcxfilebuf("first.pcx", &buffer);
        pc::farfree(buffer);
        EXPECT_EQ(rgb_check, 1);
        EXPECT_EQ(master_palette(), six_bit(first));

        // The second picture shows its own colours until the next fade step.
        displaypcxfile("second.pcx", 1);
        EXPECT_EQ(dac(), six_bit(second));
        EXPECT_EQ(master_palette(), six_bit(first));
        Fade_Out();
        Fade_In();
        EXPECT_EQ(dac(), six_bit(first));

        // displaypccfile2 replaces it every time, and a later picture does not undo that.
        // Blacked out before the first row is drawn, then faded in.
        std::vector<pc::PortAccess> ports;
        pc::trace_ports(&ports);
        displaypccfile2("s.pcx", 1, 0, 0);
        pc::trace_ports(nullptr);
        EXPECT_EQ(master_palette(), six_bit(sprite));
        EXPECT_EQ(dac(), six_bit(sprite));
        ASSERT_GE(ports.size(), 769u);
        EXPECT_EQ(ports[0], (pc::PortAccess{pc::dac_write_index, 0, true}));
        EXPECT_TRUE(
            std::all_of(ports.begin() + 1, ports.begin() + 769, [](const pc::PortAccess& a) {
                return a.port == pc::dac_data && a.value == 0;
            }));
        EXPECT_EQ(
            std::count(ports.begin(), ports.end(), pc::PortAccess{pc::dac_write_index, 0, true}),
            103);
        EXPECT_EQ(rgb_check, 1);
        readpcxfilebuf("first.pcx", &buffer);
        pc::farfree(buffer);
        EXPECT_EQ(master_palette(), six_bit(sprite));
    });
}

TEST_F(Pictures, RowBuffersAreZeroAtProgramStart) {
    in_fresh_program([this] {
        EXPECT_EQ(decode_one_row(2, {5, 6}, 6), (Bytes{5, 6, 0, 0, 0, 0}));
        // An empty file body: the row buffer still holds the last whole row.
        write_file("empty.pcx", pcx::header(5, 0, 6));
        std::fill(screen, screen + 64000, 9);
        displaypccfile("empty.pcx", 1, 0, 1);
        EXPECT_EQ(screen_rect(0, 1, 6, 1), (Bytes{5, 6, 0, 0, 0, 0}));
    });
}

TEST_F(Pictures, UnreadableHeadersOrFilesAndNoMemoryEndTheProgram) {
    write_file("short.pcc", Bytes(127, 0));
    write_file("only.pcx", pcx::header(319, 199, 320));
    write_file("ok.pcc", pcx::header(319, 199, 320));
    // Not regular files: none may block or read as a picture.
    ASSERT_EQ(mkfifo("fifo.pcx", 0600), 0);
    std::filesystem::create_directory("folder.pcc");
    std::filesystem::create_symlink("/dev/zero", "zero.pcc");
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string out;
        int mode;
        std::string err;
    } cases[] = {
        {"missing picture",
         [] {
             BYTE* b;
             readpcxfilebuf("none", &b);
         },
         "", 0x13, "none.pcc: cannot read the picture header\n"},
        {"short header",
         [] {
             BYTE* b;
             readpcxfilebuf("short", &b);
         },
         "", 0x13, "short.pcc: cannot read the picture header\n"},
        {"flag 0 does not try .pcx",
         [] {
             BYTE* b;
             readpcxfilebuf("only", &b);
         },
         "", 0x13, "only.pcc"},
        {"displaypcxfile", [] { displaypcxfile("short.pcc", 1); }, "", 0x13, "short.pcc"},
        {"displaypccfile", [] { displaypccfile("none", 1, 0, 0); }, "", 0x13, "none.pcx"},
        {"displaypccfile2", [] { displaypccfile2("none", 1, 0, 0); }, "", 0x13, "none.pcx"},
        {"a FIFO", [] { displaypccfile("fifo", 1, 0, 0); }, "", 0x13, "fifo.pcx: cannot read"},
        {"a folder", [] { displaypcxfile("folder", 1); }, "", 0x13, "folder.pcc: cannot read"},
        {"a device",
         [] {
             BYTE* b;
             readpcxfilebuf("zero", &b);
         },
         "", 0x13, "zero.pcc: cannot read"},
        {"no memory",
         [] {
             pc::far_set_limit(pc::far_bytes_in_use() + 63999);
             BYTE* b;
             readpcxfilebuf("ok", &b);
         },
         "Error Not enough memory for PCX buffer!\n", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_exit_255(c.call, c.out, c.mode, c.err);
    }
}

} // namespace
