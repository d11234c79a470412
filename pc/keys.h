// Keys as a PC keyboard hands them to getch: printable keys their ASCII code, Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl with a letter 1 to 26, an extended key (arrows, F1 to F12, Home,
// End, Page Up, Page Down, Insert, Delete) 0 and then its scan code; a modifier alone nothing.
// Keys are named as a browser names them ("Enter", "ArrowUp", "F1", "a"), so that every
// display can use one table.
#pragma once

#include <string_view>
#include <vector>

namespace pc {

// The codes of a key going down. Printable characters are not among them unless Ctrl is held:
// they arrive as text, already shifted, and take text_key_codes.
std::vector<int> named_key_codes(std::string_view name, bool ctrl);
std::vector<int> text_key_codes(const char* utf8);

} // namespace pc
