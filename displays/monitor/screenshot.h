// The screen as a picture file: what a viewer sees, written without losing a colour.
#pragma once

#include "pc.h"

#include <string>

namespace pc {

// Writes the 320 x 200 screen (palette indices) as an 8-bit palette PNG whose palette is the
// DAC, each 6-bit intensity widened as a monitor shows it. False, with the reason in *error,
// when the file cannot be written; a partly written file is removed.
bool write_screen_png(const std::string& path, const BYTE* pixels, const BYTE* dac,
                      std::string* error);

} // namespace pc
