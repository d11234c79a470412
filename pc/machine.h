// The machine as a whole, for the displays and the tests: its reset and traces of its ports and
// of the data files it opens.
#pragma once

#include "pc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Every port access, for tests that check what a routine sends to the VGA.
struct PortAccess {
    std::uint16_t port;
    BYTE value;
    bool write;
    bool operator==(const PortAccess&) const = default;
};
void trace_ports(std::vector<PortAccess>* log); // nullptr ends the trace

// The name of every data file asked for through open_regular (and so open_regular_file), found
// or not, for tests that check when pictures and fonts are read.
void trace_file_opens(std::vector<std::string>* log); // nullptr ends the trace

// The machine as after power-on: text mode, video memory and DAC zero, no keys waiting,
// heap limit lifted. The far heap keeps its blocks; its peak starts again from them.
void reset_machine();
void far_reset_peak();

} // namespace pc
