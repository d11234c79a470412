/*
 * Turns SDL keyboard input into PC key codes, with key presses and typed text handled separately:
 * a plain letter yields nothing from the first function and its character code from the second.
 */
#include "keymap.h"

namespace pc {

std::vector<int> pc_key_codes(SDL_Keycode key, Uint16 modifiers) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return {13};
    case SDLK_ESCAPE:
        return {27};
    case SDLK_BACKSPACE:
        return {8};
    case SDLK_TAB:
        return {9};
    default:
        break;
    }
    // The switch runs first, so Ctrl+Enter still gives 13, while Ctrl+C gives 99 - 97 + 1 = 3.
    if ((modifiers & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z)
        return {key - SDLK_a + 1};
    static const struct {
        SDL_Keycode key;
        int scan;
    } extended[] = {
        {SDLK_F1, 59},     {SDLK_F2, 60},     {SDLK_F3, 61},   {SDLK_F4, 62},   {SDLK_F5, 63},
        {SDLK_F6, 64},     {SDLK_F7, 65},     {SDLK_F8, 66},   {SDLK_F9, 67},   {SDLK_F10, 68},
        {SDLK_F11, 133},   {SDLK_F12, 134},   {SDLK_HOME, 71}, {SDLK_UP, 72},   {SDLK_PAGEUP, 73},
        {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},  {SDLK_END, 79},  {SDLK_DOWN, 80}, {SDLK_PAGEDOWN, 81},
        {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    };
    // A leading 0 marks an extended key, so F1 gives 0, then 59.
    for (const auto& e : extended)
        if (e.key == key)
            return {0, e.scan};
    return {};
}

// Needs a non-null, zero-terminated string. Bytes of multi-byte UTF-8 characters fail the range
// test whether char is signed or not, so accented letters add nothing.
std::vector<int> pc_text_codes(const char* utf8) {
    std::vector<int> codes;
    for (const char* c = utf8; *c; ++c)
        if (*c >= 32 && *c < 127)
            codes.push_back(*c);
    return codes;
}

} // namespace pc
