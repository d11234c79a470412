// The window's keys (SDL keycodes) through the keyboard's table of named keys.
#pragma once

#include "keys.h"

#include <SDL_keycode.h>

#include <vector>

namespace displays {

// The codes of a key going down. Printable characters are not among them: they arrive as text,
// already shifted, and take text_key_codes.
std::vector<int> sdl_key_codes(SDL_Keycode key, Uint16 modifiers);

} // namespace displays
