// What SDL does not handle of an X display.
#pragma once

#include <SDL.h>

namespace pc::x11 {

// From now on a lost connection to the X server (the server gone, or the window's client
// killed) ends the program at once with status 1 and one line on standard error. Xlib's own
// handler would call exit, whose SDL teardown then loops on the dead connection.
void end_when_display_lost();

// Whether a window manager looks after the window's display: without one, nobody acts on a
// request for full screen.
bool window_manager_runs(SDL_Window* window);

} // namespace pc::x11
