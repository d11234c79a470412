// The display behind the VGA: one backend is linked into each executable (the window, or the
// headless display). The backend owns the clock and the input.
#pragma once

#include <cstdint>

namespace pc::display {

// Nanoseconds on the display's clock.
std::int64_t now();
// Returns at time t; shows each frame that begins on the way and gathers input meanwhile.
void sleep_until(std::int64_t t);
// Called at every key read; returns once a key is in the keyboard buffer, at once if one is.
void wait_for_key();
// The video mode has just changed.
void mode_changed(int mode);
// A data file is about to be opened; returns once it is there or will never be (a page waits
// for its download).
void file_wanted(const char* name);

} // namespace pc::display
