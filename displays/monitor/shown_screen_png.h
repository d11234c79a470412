// The screen as a picture file: what a viewer sees, written without losing a colour.
#pragma once

#include "screen_png.h"
#include "shown_screen.h"

#include <string>

namespace displays {

// Writes the screen as an 8-bit palette PNG of its indices whose palette is its colours, to fd,
// which it closes. False, with the reason in *reason, when it cannot.
bool write_screen_png(int fd, const ShownScreen& screen, std::string* reason);

// The same as the whole file path, replacing any file there as write_screen_png(path) does.
// False, with a message naming path in *error, when it cannot be written.
bool write_screen_png(const std::string& path, const ShownScreen& screen, std::string* error);

} // namespace displays
