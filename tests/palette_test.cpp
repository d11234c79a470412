// The palette utilities: whole-DAC tables, register access through the ports, grey and colour
// cube palettes, and the two kinds of palette file.

#include "test_support.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// Checks the palette routines from outside, through three things they change: the DAC registers,
// the trace of port accesses, and palette files in a scratch directory. A test loads a known
// palette, calls a routine, then compares registers, trace or file bytes with values worked out
// beforehand. The master palette and the block that savergb2 writes are kept apart from the DAC,
// so several tests also check which of them a routine leaves alone. That state outlives a single
// call, so what depends on the first picture runs in a fresh program.
class Palettes : public InScratchDir {
  protected:
    std::vector<pc::PortAccess> ports;
    // Clearing first makes the counts cover only what is called after the latest trace().
    void trace() {
        ports.clear();
        pc::trace_ports(&ports);
    }
    // The tracer holds a pointer to a member of this fixture, so it must be detached before the
    // fixture is destroyed.
    void TearDown() override {
        pc::trace_ports(nullptr);
        InScratchDir::TearDown();
    }
    // The direction matters because the data port serves both reads and writes.
    long count(std::uint16_t port, bool write) const {
        return std::count_if(ports.begin(), ports.end(), [&](const pc::PortAccess& a) {
            return a.port == port && a.write == write;
        });
    }
    // Three bytes a register, in red, green, blue order. The range does not wrap: first + n must
    // stay within 256.
    Bytes registers(int first, int n) const {
        return Bytes(pc::dac_registers() + 3 * first, pc::dac_registers() + 3 * (first + n));
    }
    // Used only for its effect on the palettes; the picture itself is freed at once, as the caller
    // owns it.
    static void read_picture(const std::string& name) {
        BYTE* buffer = nullptr;
        readpcxfilebuf(name.c_str(), &buffer);
        pc::farfree(buffer);
    }
};

TEST_F(Palettes, TablesGoThroughTheBiosAndComeBack) {
    // The table is reduced to six bits because a DAC intensity holds 0 to 63. The zeros in back
    // differ from the table, so a read that stored nothing would show.
    Bytes table = six_bit(palette_with_seed(7)), back(768);
    setvgapalette256(table.data());
    EXPECT_EQ(dac(), table);
    getvgapalette256(back.data());
    EXPECT_EQ(back, table);
    setvgapalette2562(six_bit(palette_with_seed(8)).data());
    EXPECT_EQ(dac(), six_bit(palette_with_seed(8)));
}

TEST_F(Palettes, RegistersThroughThePortsWithOneIndexWrite) {
    const Bytes red{1, 2, 3}, green{11, 12, 13}, blue{21, 22, 23};
    trace();
    setNDACR(254, 3, red.data(), green.data(), blue.data()); // the index wraps past 255
    EXPECT_EQ(count(pc::dac_write_index, true), 1);
    EXPECT_EQ(count(pc::dac_data, true), 9);
    // The three separate arrays end up interleaved: register 254 takes element 0 of each, giving
    // 1, 11, 21, and element 2 lands in register 0.
    EXPECT_EQ(registers(254, 2), (Bytes{1, 11, 21, 2, 12, 22}));
    EXPECT_EQ(registers(0, 1), (Bytes{3, 13, 23}));

    Bytes r(3), g(3), b(3);
    trace();
    getNDACR(254, 3, r.data(), g.data(), b.data());
    EXPECT_EQ(count(pc::dac_read_index, true), 1);
    EXPECT_EQ(count(pc::dac_data, false), 9);
    EXPECT_EQ(r, red);
    EXPECT_EQ(g, green);
    EXPECT_EQ(b, blue);

    set1DACR(77, 40, 50, 60);
    BYTE one[3];
    get1DACR(77, &one[0], &one[1], &one[2]);
    EXPECT_EQ(Bytes(one, one + 3), (Bytes{40, 50, 60}));
}

TEST_F(Palettes, CountsOfZeroOrLessWriteTheIndexOnly) {
    // One array stands in for all three colours, long enough for the count of 300 below.
    Bytes arrays(300, 9);
    BYTE* a = arrays.data();
    struct Case {
        const char* what;
        std::uint16_t index_port;
        // Lambdas without captures convert to plain function pointers, which gives routines of
        // different signatures one shape. All start at register 3.
        void (*call)(BYTE*, std::int16_t);
    } cases[] = {
        {"getNDACR", pc::dac_read_index, [](BYTE* p, std::int16_t n) { getNDACR(3, n, p, p, p); }},
        {"setNDACR", pc::dac_write_index, [](BYTE* p, std::int16_t n) { setNDACR(3, n, p, p, p); }},
        {"greyCtrl", pc::dac_write_index,
         [](BYTE* p, std::int16_t n) { greyCtrl(3, n, p, p, p, 100); }},
        {"brightCtrl", pc::dac_write_index,
         [](BYTE* p, std::int16_t n) { brightCtrl(3, n, p, p, p, 100); }},
    };
    for (const Case& c : cases) {
        // -32768 is the lowest 16-bit count, where negating or counting down would overflow.
        for (std::int16_t n : {0, -1, -32768}) {
            trace();
            c.call(a, n);
            EXPECT_EQ(ports, (std::vector<pc::PortAccess>{{c.index_port, 3, true}}))
                << c.what << " " << n;
        }
        // Above 256 only the registers the DAC has.
        trace();
        c.call(a, 300);
        // One index write and 256 x 3 data accesses, not the 900 that a count of 300 would need.
        EXPECT_EQ(ports.size(), 1u + 768) << c.what;
    }
}

// The weighted sum is divided by 10, then scaled by the percentage, dropping the fraction each
// time. For 10, 20, 30 at 50: 30 + 100 + 60 = 190, giving 19, then 950 / 100 gives 9. A lone green
// of 1 weighs 5 and is already lost in the first division.
TEST_F(Palettes, GreyLevelsWeighThreeFiveTwoAndTruncateTwice) {
    struct Case {
        BYTE red, green, blue;
        std::int16_t percent;
        BYTE grey;
    } cases[] = {
        {10, 20, 30, 50, 9},
        {63, 63, 63, 100, 63},
        {0, 1, 0, 100, 0},
        {63, 63, 63, 0, 0},
        {255, 255, 255, 100, 255},
        // 16-bit arithmetic: 25 x 1400 wraps to -30536, / 100 gives -305, low byte 0xCF.
        {25, 25, 25, 1400, 0xCF},
    };
    for (const Case& c : cases) {
        trace();
        greyCtrl(9, 1, &c.red, &c.green, &c.blue, c.percent);
        // Comparing the trace shows the exact byte sent, even 255 and 0xCF, which lie above the
        // DAC's range of 0 to 63.
        EXPECT_EQ(ports, (std::vector<pc::PortAccess>{{pc::dac_write_index, 9, true},
                                                      {pc::dac_data, c.grey, true},
                                                      {pc::dac_data, c.grey, true},
                                                      {pc::dac_data, c.grey, true}}))
            << int{c.red} << "," << int{c.green} << "," << int{c.blue} << " at " << c.percent;
    }
}

TEST_F(Palettes, TheColourCubeWritesEachRegisterInTurn) {
    trace();
    setRGBPalette();
    // One index write per register: the routine does not lean on the DAC's automatic advance.
    EXPECT_EQ(count(pc::dac_write_index, true), 256);
    std::vector<BYTE> order;
    for (const pc::PortAccess& a : ports)
        if (a.port == pc::dac_write_index)
            order.push_back(a.value);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    struct Case {
        // Red changes every 32 registers in steps of 8, and the low five bits carry green and
        // blue. Register 255 is 7 x 32 + 31, so its red is 4 + 7 x 8 = 60 and its green and blue
        // match register 31.
        int reg;
        Bytes rgb;
    } cases[] = {{0, {4, 4, 8}}, {31, {4, 60, 56}}, {32, {12, 4, 8}}, {255, {60, 60, 56}}};
    for (const Case& c : cases)
        EXPECT_EQ(registers(c.reg, 1), c.rgb) << c.reg;
}

TEST_F(Palettes, PaletteBlockFilesRestoreTheBlockAndTheMasterPalette) {
    const Bytes rgb = palette_with_seed(9);
    write_file("a.pcx", flat_picture(0, rgb, 0x5A));
    read_picture("a.pcx");
    savergb2("saved.pal");
    // The saved block is the marker byte as the picture had it, then the 768 intensities already
    // reduced to six bits.
    EXPECT_EQ(read_file("saved.pal"), pcx::palette_block(six_bit(rgb), 0x5A));

    // A block of other values: loaded unchanged, into the master palette but not the DAC.
    const Bytes other = pcx::palette_block(six_bit(palette_with_seed(10)), 0x33);
    write_file("other.pal", other);
    const Bytes before = dac();
    const std::int16_t check = rgb_check;
    ::testing::internal::CaptureStderr();
    loadrgb2("other.pal");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The first byte of the block is the marker, which is not part of the master palette.
    EXPECT_EQ(master_palette(), Bytes(other.begin() + 1, other.end()));
    EXPECT_EQ(dac(), before);
    EXPECT_EQ(rgb_check, check);
    savergb2("again.pal");
    EXPECT_EQ(read_file("again.pal"), other);

    // A short file replaces only the bytes it holds.
    write_file("short.pal", Bytes{1, 2, 3, 4});
    ::testing::internal::CaptureStderr();
    loadrgb2("short.pal");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "short.pal: the palette file is cut short: 4 of its 769 bytes\n");
    savergb2("mixed.pal");
    Bytes mixed = other;
    // The four bytes cover the marker and the three intensities of register 0. The temporary lives
    // until the end of the statement, so its iterator stays valid during the copy.
    std::copy_n(Bytes{1, 2, 3, 4}.begin(), 4, mixed.begin());
    EXPECT_EQ(read_file("mixed.pal"), mixed);
}

TEST_F(Palettes, BlockFileBeforeTheFirstPictureIsReplacedByItsPalette) {
    in_fresh_program([] {
        write_file("early.pal", pcx::palette_block(six_bit(palette_with_seed(11))));
        loadrgb2("early.pal");
        EXPECT_EQ(master_palette(), six_bit(palette_with_seed(11)));
        // Loading a block leaves the flag at 0, so the next picture still counts as the first
        // install and overwrites the master palette.
        EXPECT_EQ(rgb_check, 0);
        write_file("p.pcx", flat_picture(0, palette_with_seed(12)));
        read_picture("p.pcx");
        EXPECT_EQ(master_palette(), six_bit(palette_with_seed(12)));
        EXPECT_EQ(rgb_check, 1);
        // After the first install the block file still sets it.
        loadrgb2("early.pal");
        EXPECT_EQ(master_palette(), six_bit(palette_with_seed(11)));
    });
}

TEST_F(Palettes, DacFilesShowAtOnceUntilTheNextFade) {
    const Bytes master = six_bit(palette_with_seed(13));
    set_master_palette(master);
    const Bytes colours = six_bit(palette_with_seed(14));
    write_file("dac.pal", colours);
    // Saved before loadrgb as a reference: the second save must match it, which shows that a DAC
    // file does not reach the block.
    savergb2("block.pal");
    loadrgb("dac.pal");
    EXPECT_EQ(dac(), colours);
    EXPECT_EQ(master_palette(), master);
    savergb2("block2.pal");
    EXPECT_EQ(read_file("block2.pal"), read_file("block.pal"));
    // The fade works from the master palette and ends at full intensity, so it replaces the
    // colours loadrgb had put in the DAC.
    Fade_In();
    EXPECT_EQ(dac(), master);

    // What a short file does not supply is black.
    write_file("short.pal", Bytes(30, 17));
    ::testing::internal::CaptureStderr();
    loadrgb("short.pal");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "short.pal: the palette file is cut short: 30 of its 768 bytes\n");
    Bytes expected(768, 0);
    // Thirty bytes fill registers 0 to 9; the other 246 must be zero, not what the DAC held
    // before.
    std::fill_n(expected.begin(), 30, 17);
    EXPECT_EQ(dac(), expected);
}

TEST_F(Palettes, SavingOverALongerFileKeepsItsTail) {
    const Bytes colours = six_bit(palette_with_seed(15));
    // The routine takes a non-const pointer, so it is handed a copy that lasts until the call
    // returns.
    setvgapalette256(Bytes(colours).data());
    Bytes old(1000);
    for (int i = 0; i < 1000; ++i)
        old[i] = static_cast<BYTE>(i % 199);
    write_file("long.pal", old);
    savergb("long.pal");
    // Only the first 768 bytes are overwritten; the remaining 232 of the old 1000 stay, as the
    // file is not truncated.
    Bytes expected = colours + Bytes(old.begin() + 768, old.end());
    EXPECT_EQ(read_file("long.pal"), expected);

    write_file("long2.pal", old);
    savergb2("long2.pal");
    EXPECT_EQ(read_file("long2.pal").size(), 1000u);
    // Offset 800 lies beyond the 769 bytes of a block.
    EXPECT_EQ(read_file("long2.pal")[800], old[800]);
}

TEST_F(Palettes, NewPaletteFilesAreOrdinaryReadWriteFiles) {
    for (mode_t mask : {0000, 0022, 0077}) {
        mode_t old = umask(mask);
        // The mask applies only when a file is created, so one left from the previous round would
        // keep its old mode.
        std::filesystem::remove("new.pal");
        std::filesystem::remove("new2.pal");
        savergb("new.pal");
        savergb2("new2.pal");
        // The mask belongs to the whole process, so it is put back before an assertion can leave
        // the test early.
        umask(old);
        for (const char* name : {"new.pal", "new2.pal"}) {
            struct stat st {};
            ASSERT_EQ(stat(name, &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            // For example, a mask of 0022 gives 0644 and 0077 gives 0600.
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name << " " << mask;
        }
        EXPECT_EQ(read_file("new.pal"), dac());
    }
}

TEST_F(Palettes, MissingFilesFullDisksAndNoMemoryEndTheProgram) {
    // A complete file, so that in the no-memory case only the allocation can fail.
    write_file("there.pal", Bytes(768, 1));
    // Not regular files: each fails at once, none blocks.
    ASSERT_EQ(mkfifo("fifo.pal", 0600), 0);
    std::filesystem::create_directory("folder.pal");
    // Leaves one byte less than the 768 a colour table needs.
    auto no_memory = [] { pc::far_set_limit(pc::far_bytes_in_use() + 767); };
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string out;
    } cases[] = {
        {"savergb, no memory", [&] { no_memory(), savergb("x.pal"); }, "Not enough memory!\n"},
        {"savergb, no directory", [] { savergb("none/x.pal"); }, "File open error!\n"},
        {"savergb2, no directory", [] { savergb2("none/x.pal"); }, "File open error!\n"},
        {"savergb, full disk", [] { savergb("/dev/full"); }, "File open error!\n"},
        {"savergb2, full disk", [] { savergb2("/dev/full"); }, "File open error!\n"},
        {"loadrgb2, missing", [] { loadrgb2("missing.pal"); }, "File not found!\n"},
        {"loadrgb, missing", [] { loadrgb("missing.pal"); }, "File not found!\n"},
        {"loadrgb, no memory", [&] { no_memory(), loadrgb("there.pal"); }, "Not enough memory!\n"},
        {"loadrgb, a FIFO", [] { loadrgb("fifo.pal"); }, "File not found!\n"},
        {"loadrgb2, a FIFO", [] { loadrgb2("fifo.pal"); }, "File not found!\n"},
        {"savergb, a FIFO", [] { savergb("fifo.pal"); }, "File open error!\n"},
        {"savergb2, a FIFO", [] { savergb2("fifo.pal"); }, "File open error!\n"},
        {"loadrgb, a folder", [] { loadrgb("folder.pal"); }, "File not found!\n"},
        {"loadrgb2, a folder", [] { loadrgb2("folder.pal"); }, "File not found!\n"},
        {"savergb, a folder", [] { savergb("folder.pal"); }, "File open error!\n"},
        {"loadrgb, a device", [] { loadrgb("/dev/zero"); }, "File not found!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_exit_255(c.call, c.out, 3);
    }
}

} // namespace
