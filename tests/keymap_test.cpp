// The keys of the window and of the web page as getch reads them.

#include "keymap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;

TEST(Keymap, KeysGiveTheCodesOfAPcKeyboard) {
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        std::vector<int> codes;
    } cases[] = {
        {SDLK_RETURN, KMOD_NONE, {13}},  {SDLK_KP_ENTER, KMOD_NONE, {13}},
        {SDLK_ESCAPE, KMOD_NONE, {27}},  {SDLK_BACKSPACE, KMOD_NONE, {8}},
        {SDLK_TAB, KMOD_LSHIFT, {9}},    {SDLK_c, KMOD_LCTRL, {3}},
        {SDLK_z, KMOD_RCTRL, {26}},      {SDLK_UP, KMOD_NONE, {0, 72}},
        {SDLK_DOWN, KMOD_NONE, {0, 80}}, {SDLK_PAGEUP, KMOD_NONE, {0, 73}},
        {SDLK_F1, KMOD_NONE, {0, 59}},   {SDLK_F10, KMOD_NONE, {0, 68}},
        {SDLK_F12, KMOD_NONE, {0, 134}}, {SDLK_DELETE, KMOD_NONE, {0, 83}},
        {SDLK_LSHIFT, KMOD_LSHIFT, {}},  {SDLK_LCTRL, KMOD_LCTRL, {}},
        {SDLK_a, KMOD_NONE, {}}, // a printable key comes as text
    };
    for (const Case& c : cases)
        EXPECT_THAT(displays::sdl_key_codes(c.key, c.modifiers), ElementsAreArray(c.codes))
            << "key " << c.key;
}

// The page hands over the browser's names for keys; the window's SDL keycodes above go
// through the same table.
TEST(Keymap, NamedKeysGiveTheCodesOfAPcKeyboard) {
    struct Case {
        const char* name;
        bool ctrl;
        std::vector<int> codes;
    } cases[] = {
        {"Enter", false, {13}},
        {"Escape", false, {27}},
        {"Backspace", false, {8}},
        {"Tab", true, {9}},
        {"a", true, {1}}, // the first of the control characters, Ctrl+A to Ctrl+Z
        {"c", true, {3}},
        {"Z", true, {26}},
        {"ArrowUp", false, {0, 72}},
        {"ArrowLeft", true, {0, 75}},
        {"PageDown", false, {0, 81}},
        {"F1", false, {0, 59}},
        {"F11", false, {0, 133}},
        {"Insert", false, {0, 82}},
        {"Shift", false, {}},
        {"Control", true, {}},
        {"AltGraph", false, {}},
        {"a", false, {}}, // a printable key comes as text
        {"1", true, {}},
        {"", true, {}},
        {"F13", false, {}},
        {"enter", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_THAT(pc::named_key_codes(c.name, c.ctrl), ElementsAreArray(c.codes))
            << "key \"" << c.name << "\"" << (c.ctrl ? " with Ctrl" : "");
}

TEST(Keymap, TextGivesItsAsciiCharacters) {
    EXPECT_THAT(pc::text_key_codes("A b~"), ElementsAreArray({'A', ' ', 'b', '~'}));
    EXPECT_TRUE(pc::text_key_codes("\xED\x95\x9C").empty()); // Hangul has no PC key code
}

} // namespace
