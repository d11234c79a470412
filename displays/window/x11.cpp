/*
 * Replaces Xlib's two process-wide handlers with ones that write a line and leave, and answers two
 * questions about a window from its X11 state. The name stored when the handlers are installed
 * begins that line. The ending flag, once set, silences X errors but not a lost connection.
 */
#include "x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace displays::x11 {
namespace {

char program[64]; // the name the lines begin with
bool ending = false;

// Xlib allows no return from its handlers: one line, and the program ends.
[[noreturn]] void end(const char* message) {
    char line[320];
    int length = std::snprintf(line, sizeof line, "%s: %s\n", program, message);
    // snprintf returns the length the whole text would have had, so a cut line must be limited to
    // the 319 characters the buffer holds.
    ssize_t written = write(STDERR_FILENO, line, std::min<std::size_t>(length, sizeof line - 1));
    (void)written;
    _exit(1);
}

extern "C" int display_lost(Display*) {
    end("the connection to the display was lost");
}

extern "C" int x_error(Display* display, XErrorEvent* error) {
    if (ending)
        return 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        end("the window was destroyed by another program");
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[200];
    std::snprintf(line, sizeof line, "the display refused a request: %s", text);
    end(line);
}

} // namespace

void end_when_display_lost(const char* program_name) {
    std::snprintf(program, sizeof program, "%s", program_name);
    XSetIOErrorHandler(display_lost);
    XSetErrorHandler(x_error);
}

void ending_now() {
    ending = true;
}

bool window_destroyed(const SDL_SysWMmsg* message, SDL_Window* window) {
    if (message->subsystem != SDL_SYSWM_X11 || message->msg.x11.event.type != DestroyNotify)
        return false;
    SDL_SysWMinfo info;
    // SDL fills the structure only if it first finds the caller's version there.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
           message->msg.x11.event.xdestroywindow.window == info.info.x11.window;
}

bool window_manager_runs(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    // A compliant window manager names its own window on the root window.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // Asked with only_if_exists True, so None means no client has ever created the name.
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with type None and count 0, so the type and count
    // decide.
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace displays::x11
