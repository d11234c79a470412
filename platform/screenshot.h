// The screen written out as a picture: what the window's screenshot key and the recorder's
// pages both write, so that the same screen gives the same file.
#pragma once

#include "pc.h"

#include <string>

namespace pc {

// The 320 x 200 screen (palette indices) as an 8-bit palette PNG whose palette is the 256 DAC
// registers, each 6-bit intensity shown as a monitor shows it. False, with a message, on
// failure; a partly written file is removed.
bool write_screen_png(const std::string& path, const BYTE* pixels, const BYTE* dac,
                      std::string* error);

} // namespace pc
