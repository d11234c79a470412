/*
 * Turns an SDL key press into the codes that named_key_codes gives: a key in the table goes by its
 * name, a letter held with Ctrl by the letter itself, and anything else yields an empty vector.
 */
#include "keymap.h"

namespace displays {

using namespace pc;

std::vector<int> sdl_key_codes(SDL_Keycode key, Uint16 modifiers) {
    static const struct {
        SDL_Keycode key;
        const char* name;
    } names[] = {{SDLK_RETURN, "Enter"},
                 {SDLK_KP_ENTER, "Enter"},
                 {SDLK_ESCAPE, "Escape"},
                 {SDLK_BACKSPACE, "Backspace"},
                 {SDLK_TAB, "Tab"},
                 {SDLK_F1, "F1"},
                 {SDLK_F2, "F2"},
                 {SDLK_F3, "F3"},
                 {SDLK_F4, "F4"},
                 {SDLK_F5, "F5"},
                 {SDLK_F6, "F6"},
                 {SDLK_F7, "F7"},
                 {SDLK_F8, "F8"},
                 {SDLK_F9, "F9"},
                 {SDLK_F10, "F10"},
                 {SDLK_F11, "F11"},
                 {SDLK_F12, "F12"},
                 {SDLK_HOME, "Home"},
                 {SDLK_UP, "ArrowUp"},
                 {SDLK_PAGEUP, "PageUp"},
                 {SDLK_LEFT, "ArrowLeft"},
                 {SDLK_RIGHT, "ArrowRight"},
                 {SDLK_END, "End"},
                 {SDLK_DOWN, "ArrowDown"},
                 {SDLK_PAGEDOWN, "PageDown"},
                 {SDLK_INSERT, "Insert"},
                 {SDLK_DELETE, "Delete"}};
    // The table is searched whatever the modifiers are; of these only Ctrl, left or right, is
    // passed on.
    for (const auto& n : names)
        if (n.key == key)
            return named_key_codes(n.name, modifiers & KMOD_CTRL);
    // Letters have no name of their own: with Ctrl they are a control code, else text.
    if ((modifiers & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) {
        // SDL's letter keycodes are the lower-case ASCII values, so SDLK_c (99) becomes the string
        // "c", ended by the 0.
        const char letter[] = {static_cast<char>(key), 0};
        return named_key_codes(letter, true);
    }
    return {};
}

} // namespace displays
