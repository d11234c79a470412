// Windows has no X server: its window manager is always there, and SDL reports every end of
// the window itself.

#include "x11.h"

namespace displays::x11 {

void end_when_display_lost(const char*) {}

void ending_now() {}

bool window_destroyed(const SDL_SysWMmsg*, SDL_Window*) {
    return false;
}

bool window_manager_runs(SDL_Window*) {
    return true;
}

} // namespace displays::x11
