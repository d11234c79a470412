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
// Called once before SDL starts as well, so that SDL hands the errors it meets on to these
// handlers, and puts them back when it shuts down.
void end_when_display_lost(const char* program);

// From now on the program is ending: the errors of SDL's shutdown (a window it destroys and
// still names) pass unremarked, where Xlib's own handler would call exit inside exit.
void ending_now();

// Whether an event SDL passes on from the window system says that the window was destroyed,
// which SDL itself does not report.
bool window_destroyed(const SDL_SysWMmsg* message, SDL_Window* window);

// Whether a window manager looks after the window's display: without one, nobody acts on a
// request for full screen.
bool window_manager_runs(SDL_Window* window);

} // namespace displays::x11
