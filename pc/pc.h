// The PC the intro was written for, as far as the intro and its library use it: far memory
// addressed by segment and offset, the VGA's DAC and status ports, the video BIOS, the keyboard
// and the display's clock. Everything above this layer is the original program logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

namespace pc {

using BYTE = std::uint8_t;

// --- Memory -------------------------------------------------------------------------------
// Every far-addressable block (the video segment, each far heap block, the data segment that
// holds the library's static buffers) has a full 65,536 bytes of its own, so a 16-bit offset
// wraps inside its own segment as on the PC and a far access never leaves memory we own.
// Any other pointer (the stack, a static, the C++ heap) splits into a segment of its own whose
// offset 0 is that very pointer: a copy through it reaches exactly the caller's object.
// A split pair stays valid while its object lives: the same pointer split again gets the same
// segment, and a segment is given to another pointer only after 61,439 other pointers have been
// split since its own was last split. Under AddressSanitizer every byte of far memory that no
// block, the screen or the data segment owns is poisoned, freed blocks too; Debug builds also
// stop on a copy through a segment that nobody allocated (elsewhere it reaches a scratch block).

constexpr std::uint16_t video_segment = 0xA000;
constexpr std::uint32_t segment_size = 65536;

// Where offset 0 of a segment lies. An unknown segment maps to a scratch block that absorbs
// stray accesses, as unmapped memory would.
BYTE* segment_base(std::uint16_t segment);

// A pointer as segment and offset (its two halves, as the routines of vga256.h take them), and
// back: far_join(far_segment(p), far_offset(p)) is p.
std::uint16_t far_segment(const void* p);
std::uint16_t far_offset(const void* p);
BYTE* far_join(std::uint16_t segment, std::uint16_t offset);

// The far heap, one block per segment at offset 0. A block holds at most one segment; a larger
// request, or one that would pass the heap limit, fails with nullptr. farmalloc leaves the
// block as old memory would be: not zero. farmalloc(0) gives a distinct address that owns no
// byte and costs no segment. farfree of a block not in use is ignored (Debug builds stop), and
// a freed block is handed out again only after 16 other frees, so freeing it twice does not
// free its next owner's block; when every free block is still waiting so, the lowest one is
// handed out. A program starts with the heap empty.
void* farmalloc(std::uint32_t bytes);
void* farcalloc(std::uint32_t units, std::uint32_t unit_size); // zero-filled; fails as farmalloc
// For a block that its caller writes whole before anything reads it: its bytes are whatever the
// segment held.
void* farmalloc_unfilled(std::uint32_t bytes);
void farfree(void* block);               // nullptr is ignored
std::uint32_t far_bytes_in_use();        // the bytes asked for by the blocks not yet freed
std::uint32_t far_bytes_peak();          // the most in use at once since power-on (reset_machine)
void far_set_limit(std::uint32_t bytes); // lets a test run the heap dry

// Room for a static buffer in the program's data segment, so that block copies can address
// it by segment and offset. Called during static initialisation; never released.
BYTE* data_segment_alloc(std::size_t bytes, std::size_t alignment = 1);

// A T of its own, value-initialised, in the data segment.
template <class T> T& data_segment_object() {
    return *new (data_segment_alloc(sizeof(T), alignof(T))) T{};
}

// --- Files --------------------------------------------------------------------------------
// A data file opened for reading, untranslated, if it is a regular file. Anything else (a FIFO,
// a directory, a device) gives nullptr at once, where DOS would have had no such thing and
// POSIX would block in the open or read nothing.

std::FILE* open_regular_file(const char* name);

// The same rule for a file descriptor: open(2) flags (O_RDONLY, O_WRONLY | O_CREAT, ...; a file
// created gets read and write permission for all, less the umask), -1 for anything but a
// regular file.
int open_regular(const char* name, int flags);

// --- VGA ports ----------------------------------------------------------------------------

// The DAC: an index port names the register the next reads or writes of the data port go to;
// the data port then takes or gives red, green and blue (6 bits each), and moves on to the
// next register by itself after every third.
constexpr std::uint16_t dac_read_index = 0x3C7;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;
// The input status register, whose bit retrace_bit is set during vertical retrace.
constexpr std::uint16_t input_status = 0x3DA;
constexpr BYTE retrace_bit = 0x08;

void outportb(std::uint16_t port, BYTE value);
// rep outsb: count bytes to one port in turn, as as many outportb calls would write them (and
// trace them); the DAC's data port takes them at the cost of a copy.
void outportsb(std::uint16_t port, const BYTE* values, std::size_t count);
BYTE inportb(std::uint16_t port);

// --- Video BIOS, interrupt 10h ------------------------------------------------------------
// AH = 00h set mode AL; AX = 1012h set DAC block, AX = 1017h read DAC block (BX first
// register, CX count, ES:DX the table, which travels here as one pointer).

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    BYTE* es_dx = nullptr;
};
void int10h(Registers& regs);

// --- Keyboard -----------------------------------------------------------------------------
// One character without echo, blocking; an extended key gives 0 and then its scan code.

int getch();

// --- Time ---------------------------------------------------------------------------------
// Pause for whole display frames (1 / 70.086 s each) on the display's own clock.

void delay_frames(int frames);

} // namespace pc
