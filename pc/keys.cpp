/*
 * Turns a key name, by table lookup, or typed text, byte by byte, into getch codes; an empty
 * result means nothing to queue.
 */
#include "keys.h"

#include <cctype>

namespace pc {

std::vector<int> named_key_codes(std::string_view name, bool ctrl) {
    static const struct {
        std::string_view name;
        int code;
    } plain[] = {{"Enter", 13}, {"Escape", 27}, {"Backspace", 8}, {"Tab", 9}};
    // Ctrl is ignored here: Ctrl with Enter still gives 13.
    for (const auto& k : plain)
        if (k.name == name)
            return {k.code};
    // Case does not matter: "C" and "c" both give 99 - 97 + 1 = 3.
    if (ctrl && name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return {std::tolower(static_cast<unsigned char>(name[0])) - 'a' + 1};
    static const struct {
        std::string_view name;
        int scan;
    } extended[] = {{"F1", 59},         {"F2", 60},      {"F3", 61},        {"F4", 62},
                    {"F5", 63},         {"F6", 64},      {"F7", 65},        {"F8", 66},
                    {"F9", 67},         {"F10", 68},     {"F11", 133},      {"F12", 134},
                    {"Home", 71},       {"ArrowUp", 72}, {"PageUp", 73},    {"ArrowLeft", 75},
                    {"ArrowRight", 77}, {"End", 79},     {"ArrowDown", 80}, {"PageDown", 81},
                    {"Insert", 82},     {"Delete", 83}};
    // The leading 0 tells ArrowUp (0, 72) from the letter H (72).
    for (const auto& k : extended)
        if (k.name == name)
            return {0, k.scan};
    return {};
}

std::vector<int> text_key_codes(const char* utf8) {
    std::vector<int> codes;
    // Bytes of a multi-byte UTF-8 character are negative or above 127, so the whole character is
    // dropped.
    for (const char* c = utf8; *c; ++c)
        if (*c >= 32 && *c < 127)
            codes.push_back(*c);
    return codes;
}

} // namespace pc
