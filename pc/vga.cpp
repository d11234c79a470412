// The VGA adapter and its BIOS: video memory, the DAC behind ports 3C7h to 3C9h, the input
// status register at 3DAh, and the mode and DAC block services of interrupt 10h.

#include "vga.h"

#include "clock.h"
#include "keyboard.h"
#include "machine.h"

#include "display.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace pc {
namespace {

struct Vga {
    int mode = 3;
    std::array<BYTE, dac_size> dac{};
    BYTE write_index = 0, write_component = 0;
    BYTE read_index = 0, read_component = 0;
    bool status_read_before = false;
    bool last_status_retrace = false;
    std::int64_t last_status_time = 0;
    std::vector<PortAccess>* trace = nullptr;
};

Vga& vga() {
    static Vga v;
    return v;
}

// The adapter's power-on palette for mode 13h: the 16 CGA colours, 16 greys, then 24 hues
// at three saturations in each of three brightnesses, and 8 blacks.
std::array<BYTE, dac_size> default_palette() {
    std::array<BYTE, dac_size> p{};
    auto set = [&p](int reg, int r, int g, int b) {
        p[reg * 3] = static_cast<BYTE>(r);
        p[reg * 3 + 1] = static_cast<BYTE>(g);
        p[reg * 3 + 2] = static_cast<BYTE>(b);
    };
    for (int i = 0; i < 16; ++i) {
        int bright = (i & 8) ? 21 : 0;
        int r = ((i & 4) ? 42 : 0) + bright;
        int g = ((i & 2) ? 42 : 0) + bright;
        int b = ((i & 1) ? 42 : 0) + bright;
        if (i == 6)
            g = 21; // brown, not dark yellow
        set(i, r, g, b);
    }
    const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        set(16 + i, greys[i], greys[i], greys[i]);
    // Per brightness, the five levels of a channel at high, medium and low saturation.
    const int levels[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
    };
    // The hue circle from blue through red, yellow, green and cyan, as steps of the levels.
    const int hues[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                             {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                             {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                             {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    int reg = 32;
    for (const auto& brightness : levels)
        for (const auto& l : brightness)
            for (const auto& h : hues)
                set(reg++, l[h[0]], l[h[1]], l[h[2]]);
    return p;
}

bool in_retrace(std::int64_t t) {
    return t - frame_boundary(frame_at(t)) < retrace_ns;
}

std::int64_t next_status_change(std::int64_t t) {
    std::int64_t frame = frame_at(t);
    std::int64_t retrace_end = frame_boundary(frame) + retrace_ns;
    return t < retrace_end ? retrace_end : frame_boundary(frame + 1);
}

// Bit 3 as the program polls it. A poll that would read the same value again, with no
// change in between, means the program is spinning: sleep until the bit changes instead.
BYTE read_input_status() {
    Vga& v = vga();
    std::int64_t t = display::now();
    bool retrace = in_retrace(t);
    if (v.status_read_before && retrace == v.last_status_retrace &&
        next_status_change(v.last_status_time) > t) {
        t = next_status_change(t);
        display::sleep_until(t);
        retrace = !retrace;
    }
    v.status_read_before = true;
    v.last_status_retrace = retrace;
    v.last_status_time = t;
    return retrace ? retrace_bit : 0;
}

void trace_access(std::uint16_t port, BYTE value, bool write) {
    if (vga().trace)
        vga().trace->push_back({port, value, write});
}

// One write to the DAC's data port: a 6-bit intensity, the index advancing after every third.
void write_dac_data(Vga& v, BYTE value) {
    v.dac[v.write_index * 3 + v.write_component] = value & 0x3F;
    if (++v.write_component == 3) {
        v.write_component = 0;
        ++v.write_index;
    }
}

} // namespace

void outportb(std::uint16_t port, BYTE value) {
    Vga& v = vga();
    trace_access(port, value, true);
    switch (port) {
    case dac_read_index:
        v.read_index = value;
        v.read_component = 0;
        break;
    case dac_write_index:
        v.write_index = value;
        v.write_component = 0;
        break;
    case dac_data:
        write_dac_data(v, value);
        break;
    default:
        break;
    }
}

void outportsb(std::uint16_t port, const BYTE* values, std::size_t count) {
    Vga& v = vga();
    if (port != dac_data || v.trace) {
        for (std::size_t i = 0; i < count; ++i)
            outportb(port, values[i]);
        return;
    }
    // The DAC's data port: from a register's first intensity on, whole registers at a time,
    // up to register 255 and then on from register 0.
    std::size_t i = 0;
    while (i < count) {
        if (v.write_component != 0 || count - i < 3) {
            write_dac_data(v, values[i++]);
            continue;
        }
        std::size_t registers = std::min<std::size_t>((count - i) / 3, 256 - v.write_index);
        BYTE* dac = v.dac.data() + v.write_index * 3;
        for (std::size_t k = 0; k < registers * 3; ++k)
            dac[k] = values[i + k] & 0x3F;
        i += registers * 3;
        v.write_index = static_cast<BYTE>(v.write_index + registers);
    }
}

BYTE inportb(std::uint16_t port) {
    Vga& v = vga();
    BYTE value = 0xFF; // nothing answers on an unused port
    switch (port) {
    case dac_data:
        value = v.dac[v.read_index * 3 + v.read_component];
        if (++v.read_component == 3) {
            v.read_component = 0;
            ++v.read_index;
        }
        break;
    case input_status:
        value = read_input_status();
        break;
    default:
        break;
    }
    trace_access(port, value, false);
    return value;
}

void int10h(Registers& regs) {
    Vga& v = vga();
    BYTE function = static_cast<BYTE>(regs.ax >> 8);
    if (function == 0x00) {
        v.mode = regs.ax & 0xFF;
        if (v.mode == 0x13) {
            std::memset(segment_base(video_segment), 0, segment_size);
            v.dac = default_palette();
        }
        display::mode_changed(v.mode);
        return;
    }
    if ((regs.ax == 0x1012 || regs.ax == 0x1017) && regs.es_dx) {
        // Registers past 255 do not exist; a block is cut there.
        int first = regs.bx & 0xFF;
        int count = std::min<int>(regs.cx, 256 - first);
        BYTE* table = regs.es_dx;
        BYTE* registers = v.dac.data() + first * 3;
        if (regs.ax == 0x1017) {
            std::memcpy(table, registers, count * 3);
            return;
        }
        // The DAC keeps six bits of each intensity: eight of them masked at a time.
        int i = 0;
        for (; i + 8 <= count * 3; i += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, table + i, 8);
            eight &= 0x3F3F3F3F3F3F3F3F;
            std::memcpy(registers + i, &eight, 8);
        }
        for (; i < count * 3; ++i)
            registers[i] = table[i] & 0x3F;
    }
}

void delay_frames(int frames) {
    display::sleep_until(frame_boundary(frame_at(display::now()) + frames));
}

int video_mode() {
    return vga().mode;
}
const BYTE* frame_buffer() {
    return segment_base(video_segment);
}
const BYTE* dac_registers() {
    return vga().dac.data();
}

std::int64_t frame_boundary(std::int64_t frame) {
    return std::llround(static_cast<double>(frame) * 1e9 / refresh_hz);
}

std::int64_t frame_at(std::int64_t ns) {
    auto frame = static_cast<std::int64_t>(std::floor(static_cast<double>(ns) * refresh_hz / 1e9));
    while (frame_boundary(frame) > ns)
        --frame;
    while (frame_boundary(frame + 1) <= ns)
        ++frame;
    return frame;
}

void trace_ports(std::vector<PortAccess>* log) {
    vga().trace = log;
}

void reset_machine() {
    Vga& v = vga();
    std::vector<PortAccess>* trace = v.trace;
    v = Vga{};
    v.trace = trace;
    keys_clear();
    std::memset(segment_base(video_segment), 0, segment_size);
    far_set_limit(std::numeric_limits<std::uint32_t>::max());
    far_reset_peak();
}

} // namespace pc
