// What SDL does not handle of an X display.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace displays::x11 {

// From now on a lost connection to the X server (the server gone, or the window's client
// killed), or an X error (the window destroyed by another program, and used), ends the
// program at once with status 1 and one line on standard error, begun with the program's
// name. Xlib's own handlers would call
// exit, whose SDL teardown then loops on the dead connection or trips over the dead window.
void end_when_display_lost(const char* program);

// Whether an event SDL passes on from the window system says that the window was destroyed,
// which SDL itself does not report.
bool window_destroyed(const SDL_SysWMmsg* message, SDL_Window* window);

// Whether a window manager looks after the window's display: without one, nobody acts on a
// request for full screen.
bool window_manager_runs(SDL_Window* window);

} // namespace displays::x11
