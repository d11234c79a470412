// The screen as a picture file: what a viewer sees, written without losing a colour.
#pragma once

#include "screen_png.h"
#include "shown_screen.h"

#include <string>

namespace displays {

// Writes the screen as an 8-bit palette PNG of its indices whose palette is its colours. False,
// with the reason in *error, when the file cannot be written; a partly written file is removed.
bool write_screen_png(const std::string& path, const ShownScreen& screen, std::string* error);

} // namespace displays
