/*
 * Copies the intro's constant tables into one Facts value and prints that value as JSON.
 * write_json hands each list to write_list, which sets the brackets and commas while a lambda
 * prints the single record. A line of text goes out twice, decoded by utf8 for reading and as hex
 * digits of its stored Johab bytes.
 */
#include "facts.h"

#include "johab.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace taviro {
namespace {

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string hex(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        char pair[3];
        // Without the cast a signed D0 would print as ffffffd0, cut to "ff" by the size of pair.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

// The Hangul syllable or letter whose code this is, by johab.h's own coding.
char32_t character(std::uint16_t code) {
    // The inverse of johab::code, built on the first call and kept for later ones.
    static const auto characters = [] {
        std::unordered_map<std::uint16_t, char32_t> by_code;
        // The range also spans characters between the letters and the syllables; code gives 0 for
        // them and they are left out.
        for (char32_t c = johab::first_letter; c <= johab::last_syllable; ++c)
            if (std::uint16_t its = johab::code(c))
                by_code.emplace(its, c);
        return by_code;
    }();
    const auto found = characters.find(code);
    if (found == characters.end())
        throw std::invalid_argument("a two-byte code of no Hangul syllable or letter");
    return found->second;
}

// A Johab text back in UTF-8: ASCII stands as itself, and every Hangul character lies between
// U+0800 and U+FFFF, three bytes in UTF-8.
std::string utf8(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i];
            continue;
        }
        // Steps onto the trail byte, which may itself lie below 80h (한 is D0 65), so it must be
        // taken here and never tested as a lead.
        if (++i == text.size())
            throw std::invalid_argument("a two-byte code cut short");
        const char32_t c =
            character(static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(text[i])));
        // For 한, U+D55C, the three bytes are ED 95 9C.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A list of records, one a line, under its key.
template <class List, class Record>
void write_list(std::ostream& out, const char* key, const List& list, Record record, bool last) {
    out << "  \"" << key << "\": [";
    // The comma comes before each record but the first, so none trails the last and an empty list
    // is still valid JSON.
    const char* separator = "\n    ";
    for (const auto& item : list) {
        out << separator;
        record(item);
        separator = ",\n    ";
    }
    out << "\n  ]" << (last ? "\n" : ",\n");
}

} // namespace

Facts intro_facts() {
    Facts facts;
    for (const char* name : data_files)
        facts.data_files.emplace_back(name);
    facts.cuts.push_back({"banner_strip", banner_strip});
    for (std::size_t i = 0; i < std::size(psychic_frames); ++i)
        facts.cuts.push_back({"psychic_frames[" + std::to_string(i) + "]", psychic_frames[i]});
    // Keeps the table's order, so the credits of wait 11 come before wait 3.
    for (const TextPage& page : text_pages)
        for (const TextLine& line : page.lines)
            facts.texts.push_back({page.wait, line});
    return facts;
}

void write_json(std::ostream& out, const Facts& facts) {
    out << "{\n";
    write_list(
        out, "data_files", facts.data_files, [&](const std::string& name) { out << quoted(name); },
        false);
    write_list(
        out, "cuts", facts.cuts,
        [&](const Facts::NamedCut& c) {
            out << "{\"name\": " << quoted(c.name) << ", \"x1\": " << c.cut.x1
                << ", \"y1\": " << c.cut.y1 << ", \"x2\": " << c.cut.x2 << ", \"y2\": " << c.cut.y2
                << ", \"screen_x\": " << c.cut.screen_x << ", \"screen_y\": " << c.cut.screen_y
                << "}";
        },
        false);
    write_list(
        out, "texts", facts.texts,
        [&](const Facts::PageLine& t) {
            // l.text converts to a string_view that ends at its first zero byte.
            const TextLine& l = t.line;
            out << "{\"page\": " << t.page << ", \"x\": " << l.x << ", \"y\": " << l.y
                << ", \"gradient\": " << l.gradient << ", \"text\": " << quoted(utf8(l.text))
                << ", \"johab\": " << quoted(hex(l.text)) << "}";
        },
        true);
    out << "}\n";
}

} // namespace taviro
