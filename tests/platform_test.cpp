// The stand-in PC: far memory, the DAC ports, the video BIOS, the keyboard buffer and the
// headless display's clock.

#include "clock.h"
#include "display.h"
#include "headless.h"
#include "keyboard.h"
#include "machine.h"
#include "pc.h"
#include "shown_screen.h"
#include "vga256.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using pc::BYTE;
using Bytes = std::vector<BYTE>;

namespace {

class Machine : public ::testing::Test {
  protected:
    void SetUp() override { displays::headless::reset(); }
    void TearDown() override { displays::headless::reset(); }
};

using FarMemory = Machine;

TEST_F(FarMemory, PointersSplitAndJoinToTheSameBytes) {
    auto* block = static_cast<BYTE*>(pc::farcalloc(64000, 1));
    BYTE* statics = pc::data_segment_alloc(320);
    for (BYTE* p : {block, block + 63999, statics, statics + 319}) {
        EXPECT_EQ(pc::far_join(pc::far_segment(p), pc::far_offset(p)), p);
    }
    EXPECT_EQ(pc::far_offset(block + 1234), 1234);
    EXPECT_NE(pc::far_segment(block), pc::far_segment(statics));
    EXPECT_NE(pc::far_segment(block), pc::video_segment);
    pc::farfree(block);
}

TEST_F(FarMemory, OffsetsWrapInsideTheirSegment) {
    auto* block = static_cast<BYTE*>(pc::farcalloc(1, pc::segment_size));
    BYTE* screen = pc::segment_base(pc::video_segment);
    for (BYTE i = 0; i < 4; ++i)
        screen[i] = static_cast<BYTE>(i + 1);
    // A run from near the end of the segment goes on at its offset 0.
    memtomem(pc::far_segment(block), 0xFFFE, pc::video_segment, 0, 4, 1);
    EXPECT_EQ(block[0xFFFE], 1);
    EXPECT_EQ(block[0xFFFF], 2);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[1], 4);
    // And so does a source run, read from FFFEh on.
    memtomem(pc::video_segment, 100, pc::far_segment(block), 0xFFFE, 4, 1);
    EXPECT_THAT(Bytes(screen + 100, screen + 104), ::testing::ElementsAre(1, 2, 3, 4));
    pc::farfree(block);
}

TEST_F(FarMemory, CountsBytesInUseAndFailsPastTheLimit) {
    std::uint32_t before = pc::far_bytes_in_use();
    void* a = pc::farmalloc(5120);
    void* b = pc::farcalloc(64000, 1);
    EXPECT_EQ(pc::far_bytes_in_use(), before + 69120);
    pc::farfree(a);
    EXPECT_EQ(pc::far_bytes_in_use(), before + 64000);
    pc::far_set_limit(pc::far_bytes_in_use() + 767);
    EXPECT_EQ(pc::farmalloc(768), nullptr);
    EXPECT_NE(a = pc::farmalloc(767), nullptr);
    pc::farfree(a);
    pc::farfree(b);
    EXPECT_EQ(pc::far_bytes_in_use(), before);
    EXPECT_EQ(pc::farmalloc(65537), nullptr);
}

TEST_F(FarMemory, OnlyCallocZeroFills) {
    auto* dirty = static_cast<BYTE*>(pc::farmalloc(100));
    auto* clean = static_cast<BYTE*>(pc::farcalloc(10, 10));
    int dirty_zeros = 0, clean_zeros = 0;
    for (int i = 0; i < 100; ++i) {
        dirty_zeros += dirty[i] == 0;
        clean_zeros += clean[i] == 0;
    }
    EXPECT_EQ(dirty_zeros, 0);
    EXPECT_EQ(clean_zeros, 100);
    pc::farfree(dirty);
    pc::farfree(clean);
}

// The PC would let these pass; Debug and sanitizer builds stop on them, others ignore them.
TEST_F(FarMemory, MisuseIsLoudInDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BYTE local[4] = {};
    auto* block = static_cast<BYTE*>(pc::farmalloc(16));
    EXPECT_DEBUG_DEATH(pc::farfree(local), "not a far heap block");
    EXPECT_DEBUG_DEATH(pc::farfree(block + 1), "not a far heap block");
    EXPECT_DEBUG_DEATH(pc::data_segment_alloc(pc::segment_size + 1), "the data segment is full");
    pc::farfree(block);
    EXPECT_DEBUG_DEATH(pc::farfree(block), "not a far heap block");
    // A free heap segment and a segment that no pointer was split into.
    BYTE byte = 0;
    EXPECT_DEBUG_DEATH(memtomem(pc::far_segment(block), 0, pc::far_segment(&byte), 0, 1, 1),
                       "a segment that nobody allocated");
    EXPECT_DEBUG_DEATH(memtomem(pc::far_segment(&byte), 0, 0x1234, 0, 1, 1),
                       "a segment that nobody allocated");
}

// A second farfree of a block, after another block was taken, leaves that other block alone.
TEST_F(FarMemory, ABlockFreedTwiceIsNeverHandedToTwoOwners) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void* a = pc::farmalloc(100);
    pc::farfree(a);
    void* b = pc::farmalloc(100);
    std::uint32_t in_use = pc::far_bytes_in_use();
    EXPECT_DEBUG_DEATH(pc::farfree(a), "not a far heap block");
    EXPECT_EQ(pc::far_bytes_in_use(), in_use);
    void* d = pc::farmalloc(100);
    EXPECT_NE(d, b);
    pc::farfree(b);
    pc::farfree(d);
}

// Blocks of no bytes are distinct and cost no segment: more of them than the heap has
// segments leave room for a whole picture.
TEST_F(FarMemory, BlocksOfNoBytesAreDistinctAndFree) {
    std::uint32_t before = pc::far_bytes_in_use();
    std::vector<void*> empty;
    for (int i = 0; i < 5000; ++i)
        empty.push_back(pc::farmalloc(0));
    EXPECT_EQ(std::set<void*>(empty.begin(), empty.end()).size(), empty.size());
    EXPECT_EQ(pc::far_bytes_in_use(), before);
    void* picture = pc::farcalloc(64000, 1);
    EXPECT_NE(picture, nullptr);
    for (void* p : empty)
        pc::farfree(p);
    pc::farfree(picture);
    EXPECT_EQ(pc::far_bytes_in_use(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer sees far memory: past the end of a block, and a block after farfree.
TEST_F(FarMemory, OverflowsAndUsesAfterFreeAreFoundBySanitizer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BYTE source[5000] = {};
    auto* block = static_cast<BYTE*>(pc::farmalloc(100));
    EXPECT_DEATH(smemtosmem(block, source, 5000), "use-after-poison");
    EXPECT_DEATH(block[60000] = 1, "use-after-poison");
    EXPECT_DEATH(pc::data_segment_alloc(4)[4] = 1, "use-after-poison");
    pc::farfree(block);
    EXPECT_DEATH(block[0] = 1, "use-after-poison");
    EXPECT_DEATH(smemtosmem(source, block, 1), "use-after-poison|nobody allocated");
}
#endif

using Files = Machine;

// open_regular_file keeps no descriptor of what it refuses, and one of what it opens.
TEST_F(Files, OnlyRegularFilesOpenAndNoDescriptorIsLeft) {
    auto open_files = [] {
        auto fds = std::filesystem::directory_iterator("/proc/self/fd");
        return std::distance(begin(fds), end(fds));
    };
    auto dir =
        std::filesystem::temp_directory_path() / ("platform_test." + std::to_string(getpid()));
    std::filesystem::create_directory(dir);
    std::string fifo = (dir / "fifo").string(), file = (dir / "file").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::fclose(std::fopen(file.c_str(), "wb"));
    auto before = open_files();
    for (std::string name : {fifo, dir.string(), std::string("/dev/zero"), (dir / "none").string()})
        EXPECT_EQ(pc::open_regular_file(name.c_str()), nullptr) << name;
    EXPECT_EQ(open_files(), before);
    std::FILE* f = pc::open_regular_file(file.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(open_files(), before + 1);
    std::fclose(f);
    EXPECT_EQ(open_files(), before);
    std::filesystem::remove_all(dir);
}

using Dac = Machine;

TEST_F(Dac, WritesAdvanceByThemselvesAndKeepSixBits) {
    pc::outportb(pc::dac_write_index, 254);
    for (BYTE v : {1, 2, 3, 0xFF, 0x40, 0x7F, 9})
        pc::outportb(pc::dac_data, v);
    const BYTE* dac = pc::dac_registers();
    EXPECT_THAT(std::vector<BYTE>(dac + 254 * 3, dac + 256 * 3),
                ::testing::ElementsAre(1, 2, 3, 63, 0, 63));
    EXPECT_EQ(dac[0], 9); // register 255 is followed by register 0
}

TEST_F(Dac, ReadsAdvanceByThemselves) {
    pc::outportb(pc::dac_write_index, 10);
    for (BYTE v : {4, 5, 6, 7, 8, 9})
        pc::outportb(pc::dac_data, v);
    pc::outportb(pc::dac_read_index, 10);
    std::vector<BYTE> read;
    for (int i = 0; i < 6; ++i)
        read.push_back(pc::inportb(pc::dac_data));
    EXPECT_THAT(read, ::testing::ElementsAre(4, 5, 6, 7, 8, 9));
}

// A string of writes to one port leaves the DAC as the same writes one by one would, from any
// register and component on, past register 255, traced or not, and is traced byte by byte.
TEST_F(Dac, AStringOfWritesActsAsTheWritesOneByOne) {
    struct Case {
        BYTE start;
        int components_before; // written one by one after the index
        std::size_t count;
        std::uint16_t port;
    } cases[] = {{0, 0, 768, pc::dac_data},   {0, 0, 0, pc::dac_data},
                 {10, 0, 7, pc::dac_data},    {10, 1, 30, pc::dac_data},
                 {10, 2, 2, pc::dac_data},    {250, 0, 60, pc::dac_data},
                 {255, 1, 800, pc::dac_data}, {7, 0, 5, pc::dac_write_index}};
    std::vector<BYTE> values(800);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<BYTE>(i * 37 + 200); // the top two bits set too
    for (const Case& c : cases) {
        for (bool traced : {false, true}) {
            std::array<std::vector<pc::PortAccess>, 2> logs;
            std::array<Bytes, 2> dacs;
            for (int one_by_one = 0; one_by_one < 2; ++one_by_one) {
                displays::headless::reset();
                pc::trace_ports(traced ? &logs[one_by_one] : nullptr);
                pc::outportb(pc::dac_write_index, c.start);
                for (int k = 0; k < c.components_before; ++k)
                    pc::outportb(pc::dac_data, 63);
                if (one_by_one)
                    for (std::size_t i = 0; i < c.count; ++i)
                        pc::outportb(c.port, values[i]);
                else
                    pc::outportsb(c.port, values.data(), c.count);
                pc::outportb(pc::dac_data, 1); // where the index was left
                pc::trace_ports(nullptr);
                dacs[one_by_one] = Bytes(pc::dac_registers(), pc::dac_registers() + 768);
            }
            SCOPED_TRACE(::testing::Message()
                         << "from register " << int{c.start} << " +" << c.components_before << ", "
                         << c.count << " bytes, traced " << traced);
            EXPECT_EQ(dacs[0], dacs[1]);
            EXPECT_EQ(logs[0], logs[1]);
            EXPECT_EQ(logs[0].size(), traced ? 2 + c.components_before + c.count : 0);
        }
    }
}

TEST_F(Dac, TraceRecordsEveryAccess) {
    std::vector<pc::PortAccess> log;
    pc::trace_ports(&log);
    pc::outportb(pc::dac_write_index, 3);
    pc::inportb(pc::dac_data);
    pc::trace_ports(nullptr);
    pc::outportb(pc::dac_write_index, 4);
    EXPECT_THAT(log, ::testing::ElementsAre(pc::PortAccess{pc::dac_write_index, 3, true},
                                            pc::PortAccess{pc::dac_data, 0, false}));
}

using ShownScreen = Machine;

void set_register(BYTE reg, BYTE red, BYTE green, BYTE blue) {
    pc::outportb(pc::dac_write_index, reg);
    for (BYTE v : {red, green, blue})
        pc::outportb(pc::dac_data, v);
}

// A display redraws only when the screen looks different, and shows text mode as black.
TEST_F(ShownScreen, ChangesWithVideoMemoryTheDacAndTheMode) {
    displays::ShownScreen shown;
    setvmode(0x13);
    EXPECT_TRUE(shown.update());
    EXPECT_FALSE(shown.update());
    putpixel256(5, 5, 9);
    EXPECT_TRUE(shown.update());
    EXPECT_EQ(shown.pixels[5 * 320 + 5], 9);
    set_register(9, 1, 2, 3);
    EXPECT_TRUE(shown.update());
    EXPECT_EQ(shown.dac[27], 1);
    EXPECT_FALSE(shown.update());
    setvmode(3);
    EXPECT_TRUE(shown.update());
    EXPECT_EQ(shown.dac, (std::array<BYTE, 768>{}));
    set_register(9, 4, 5, 6); // unseen in text mode
    EXPECT_FALSE(shown.update());
}

// The colours are the DAC's as a monitor shows it; the appearance changes with the picture a
// viewer sees, not with the bytes behind it.
TEST_F(ShownScreen, ColoursFollowTheDacAndTheAppearanceThePicture) {
    displays::ShownScreen shown;
    setvmode(0x13);
    shown.update();
    EXPECT_EQ(shown.colours[15], 0xFFFFFFu); // 63, 63, 63
    EXPECT_EQ(shown.colours[1], 0x0000AAu);  // 0, 0, 42
    std::int64_t black = shown.appearance;
    set_register(200, 1, 32, 62);
    EXPECT_TRUE(shown.update());
    EXPECT_EQ(shown.colours[200], 0x0482FBu);
    EXPECT_EQ(shown.appearance, black); // nothing on the screen shows register 200
    putpixel256(5, 5, 200);
    shown.update();
    EXPECT_NE(shown.appearance, black);
    std::int64_t dot = shown.appearance;
    set_register(201, 1, 32, 62);
    putpixel256(5, 5, 201); // the same colour through another register
    EXPECT_TRUE(shown.update());
    EXPECT_EQ(shown.appearance, dot);
    set_register(200, 9, 9, 9); // on the screen no more
    EXPECT_TRUE(shown.update());
    EXPECT_EQ(shown.appearance, dot);
    set_register(201, 9, 9, 9); // the dot's, its pixels as they were
    EXPECT_TRUE(shown.update());
    EXPECT_NE(shown.appearance, dot);
    dot = shown.appearance;
    setvmode(3);
    EXPECT_TRUE(shown.update());
    EXPECT_NE(shown.appearance, dot);
}

using VideoBios = Machine;

TEST_F(VideoBios, Mode13hClearsTheScreenAndLoadsTheDefaultPalette) {
    pc::segment_base(pc::video_segment)[100] = 7;
    setvmode(0x13);
    EXPECT_EQ(pc::video_mode(), 0x13);
    EXPECT_EQ(pc::frame_buffer()[100], 0);
    auto reg = [](int i) {
        const BYTE* d = pc::dac_registers() + i * 3;
        return std::array<int, 3>{d[0], d[1], d[2]};
    };
    EXPECT_EQ(reg(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(reg(1), (std::array<int, 3>{0, 0, 42}));
    EXPECT_EQ(reg(6), (std::array<int, 3>{42, 21, 0}));
    EXPECT_EQ(reg(15), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(reg(24), (std::array<int, 3>{28, 28, 28}));
    EXPECT_EQ(reg(32), (std::array<int, 3>{0, 0, 63}));
    EXPECT_EQ(reg(40), (std::array<int, 3>{63, 0, 0}));
    EXPECT_EQ(reg(248), (std::array<int, 3>{0, 0, 0}));
    setvmode(0x103); // only the low 8 bits count
    EXPECT_EQ(pc::video_mode(), 3);
}

// The DAC keeps the low six bits of each intensity.
TEST_F(VideoBios, SetsAndReadsDacBlocks) {
    std::array<BYTE, 768> table{};
    for (int i = 0; i < 768; ++i)
        table[i] = static_cast<BYTE>(i * 37);
    pc::Registers set;
    set.ax = 0x1012;
    set.bx = 0;
    set.cx = 256;
    set.es_dx = table.data();
    pc::int10h(set);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(pc::dac_registers()[i], i * 37 & 0x3F) << i;

    for (int i = 0; i < 768; ++i)
        table[i] = static_cast<BYTE>(0xC0 | i % 64);
    set.bx = 250;
    set.cx = 10; // registers past 255 do not exist
    pc::int10h(set);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(pc::dac_registers()[i], i < 750 ? i * 37 & 0x3F : i - 750) << i;

    std::array<BYTE, 768> back{};
    pc::Registers get;
    get.ax = 0x1017;
    get.bx = 254;
    get.cx = 2;
    get.es_dx = back.data();
    pc::int10h(get);
    EXPECT_THAT(std::vector<BYTE>(back.begin(), back.begin() + 7),
                ::testing::ElementsAre(12, 13, 14, 15, 16, 17, 0));
}

using Keyboard = Machine;

TEST_F(Keyboard, KeysTypedAheadComeOutInOrder) {
    for (int code : {int{'a'}, 0, 72, 13})
        displays::headless::type_ahead(code);
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::getch(), 72);
    EXPECT_EQ(pc::getch(), 13);
    EXPECT_FALSE(pc::key_waiting());
}

TEST_F(Keyboard, AWaitAsksForAPressAndLetsItsFramesPass) {
    std::vector<std::int64_t> asked_at;
    std::vector<displays::headless::KeyPress> presses{{3, {}}, {5, {0, 59}}};
    displays::headless::on_key_wait([&] {
        asked_at.push_back(displays::headless::frame_number());
        auto p = presses.front();
        presses.erase(presses.begin());
        return p;
    });
    EXPECT_EQ(pc::getch(), 0); // the modifier alone gave nothing: the wait went on
    EXPECT_EQ(pc::getch(), 59);
    EXPECT_THAT(asked_at, ::testing::ElementsAre(0, 3));
    EXPECT_EQ(displays::headless::frame_number(), 8);
}

TEST_F(Keyboard, AWaitWithNoSourceOfKeysStopsTheProgramInItsName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(pc::getch(), "^" + std::string(program_invocation_short_name) +
                                  ": a key wait on the headless display, with no key to press\n");
}

using HeadlessClock = Machine;

TEST_F(HeadlessClock, HandsOverEveryFrameShown) {
    std::vector<std::int64_t> shown;
    setvmode(0x13);
    displays::headless::on_frame([&](const displays::headless::Frame& f) {
        shown.push_back(f.number);
        EXPECT_EQ(f.pixels, pc::frame_buffer());
        EXPECT_EQ(f.mode, 0x13);
    });
    pc::delay_frames(7);
    EXPECT_THAT(shown, ::testing::ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_EQ(displays::headless::now_ns(), pc::frame_boundary(7));
    EXPECT_NEAR(pc::frame_boundary(70086), 1e12, 1);
}

TEST_F(HeadlessClock, RetraceWaitEndsAtTheStartOfTheNextRetrace) {
    // The clock starts at the beginning of frame 0, inside its retrace.
    vertical_retrace();
    EXPECT_EQ(displays::headless::now_ns(), pc::frame_boundary(1));
    for (int i = 0; i < 100; ++i)
        vertical_retrace();
    EXPECT_EQ(displays::headless::now_ns(), pc::frame_boundary(101));
}

TEST_F(HeadlessClock, RetraceWaitFromOutsideARetraceEndsAtTheNextOne) {
    pc::display::sleep_until(pc::frame_boundary(3) + pc::retrace_ns + 1000);
    vertical_retrace();
    EXPECT_EQ(displays::headless::now_ns(), pc::frame_boundary(4));
}

} // namespace
