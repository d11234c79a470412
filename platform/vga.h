// What the displays and the tests see of the VGA: the frame buffer, the DAC, the mode and
// the display clock. The program itself reaches the VGA only through pc.h.
#pragma once

#include "pc.h"

#include <vector>

namespace pc {

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int frame_buffer_size = screen_width * screen_height;
constexpr double refresh_hz = 70.086;       // mode 13h: 25.175 MHz / (800 x 449)
constexpr std::int64_t retrace_ns = 63'550; // two of the frame's 449 scan lines

int video_mode();
const BYTE* frame_buffer();  // the first 64,000 bytes of segment A000h
const BYTE* dac_registers(); // 256 x (red, green, blue), 6 bits each

// A 6-bit DAC intensity as the 8-bit value a monitor shows.
inline BYTE dac_to_8bit(BYTE v) {
    return static_cast<BYTE>((v << 2) | (v >> 4));
}
// 320 x 200 pixels through the DAC, 3 bytes each.
void frame_to_rgb(const BYTE* frame, const BYTE* dac, BYTE* rgb);

// The display clock: frame k begins, with its retrace, at frame_boundary(k) ns.
std::int64_t frame_boundary(std::int64_t frame);
std::int64_t frame_at(std::int64_t ns); // the frame running at that moment

// Keys as the displays deliver them to the keyboard buffer.
void key_push(int code);
bool key_waiting();
void keys_clear();

// Every port access, for tests that check what a routine sends to the VGA.
struct PortAccess {
    std::uint16_t port;
    BYTE value;
    bool write;
    bool operator==(const PortAccess&) const = default;
};
void trace_ports(std::vector<PortAccess>* log); // nullptr ends the trace

// The machine as after power-on: text mode, video memory and DAC zero, no keys waiting,
// heap limit lifted. The far heap keeps its blocks; its peak starts again from them.
void reset_vga();
void far_reset_peak();

} // namespace pc
