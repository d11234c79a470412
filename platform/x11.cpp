/*
 * Two independent helpers that go to Xlib directly: one installs a handler for a broken
 * connection, the other looks for a window manager through a property of the root window.
 */
#include "x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

namespace pc::x11 {
namespace {

// Uses only write and _exit, so no exit handlers or stdio flushing run.
extern "C" int display_lost(Display*) {
    static const char message[] = "taviro: the connection to the display was lost\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

} // namespace

void end_when_display_lost() {
    XSetIOErrorHandler(display_lost);
}

bool window_manager_runs(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version before filling in info, so it must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    // A compliant window manager names its own window on the root window.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // With True the atom is looked up, not created; None means no client has ever named it.
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace pc::x11
