// Derives the intro's two fonts from GNU Unifont:
//   fontgen UNIFONT_HEX OUTPUT_DIR
// ascii0.fnt holds Unifont's 8 x 16 glyphs of the codes 32 to 127. hangulg.fnt holds the
// pieces that hanxy composes: Unifont draws whole syllables, so each piece of each set is the
// bitmap that, laid over the other pieces by hanxy's own rules (hanpieces), best reproduces
// Unifont's syllables that use it. The syllables of KS X 1001 weigh most.

#include "johab.h"
#include "ksx1001.h"
#include "layout.h"
#include "unifont.h"
#include "vga256.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int font_bytes = hanfont1_bytes + hanfont2_bytes + hanfont3_bytes;
constexpr int slots = font_bytes / 32; // 32-byte glyphs of the whole file
constexpr int block_start[3] = {0, hanfont1_bytes, hanfont1_bytes + hanfont2_bytes};
constexpr long common_weight = 100; // a KS X 1001 syllable against any other

void write_file(const std::string& path, const std::vector<BYTE>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

struct Syllable {
    const unifont::Glyph* target;
    long weight;
};

// Sets each glyph's bit to its better value given the others until none changes; returns the
// weight of the syllables that come out wrong.
long descend(const std::vector<Syllable>& syllables, const std::vector<std::vector<int>>& users,
             const std::vector<char>& target, std::array<bool, slots>& bit) {
    std::vector<int> inked(syllables.size(), 0); // pieces with ink, per syllable
    for (int g = 0; g < slots; ++g)
        if (bit[static_cast<std::size_t>(g)])
            for (int s : users[static_cast<std::size_t>(g)])
                ++inked[static_cast<std::size_t>(s)];
    for (bool changed = true; changed;) {
        changed = false;
        for (int g = 0; g < slots; ++g) {
            bool& b = bit[static_cast<std::size_t>(g)];
            const std::vector<int>& mine = users[static_cast<std::size_t>(g)];
            long gain = 0; // of ink over none, among the syllables that nothing else inks
            for (int s : mine)
                if (inked[static_cast<std::size_t>(s)] == b)
                    gain += target[static_cast<std::size_t>(s)] ? syllables[s].weight
                                                                : -syllables[s].weight;
            if ((gain > 0) != b) {
                b = gain > 0;
                for (int s : mine)
                    inked[static_cast<std::size_t>(s)] += b ? 1 : -1;
                changed = true;
            }
        }
    }
    long wrong = 0;
    for (std::size_t s = 0; s < syllables.size(); ++s)
        if ((inked[s] > 0) != (target[s] != 0))
            wrong += syllables[s].weight;
    return wrong;
}

// For one pixel position, the bit of every glyph: descents from a vote of the syllables that
// use each glyph and from a few random starts; the best one wins.
std::array<bool, slots> fit_pixel(const std::vector<Syllable>& syllables,
                                  const std::vector<std::vector<int>>& users, int x, int y) {
    std::vector<char> target(syllables.size());
    for (std::size_t s = 0; s < syllables.size(); ++s)
        target[s] = unifont::ink(*syllables[s].target, x, y);
    std::array<bool, slots> best{};
    long best_wrong = -1;
    std::uint32_t random = static_cast<std::uint32_t>(y * 16 + x + 1) * 2654435761u;
    for (int start = 0; start < 12; ++start) {
        std::array<bool, slots> bit{};
        for (int g = 0; g < slots; ++g) {
            long vote = 0;
            for (int s : users[static_cast<std::size_t>(g)])
                vote += target[static_cast<std::size_t>(s)] ? syllables[s].weight
                                                            : -syllables[s].weight;
            random ^= random << 13, random ^= random >> 17, random ^= random << 5;
            bit[static_cast<std::size_t>(g)] = start == 0 ? vote > 0 : vote > 0 && random % 3;
        }
        long wrong = descend(syllables, users, target, bit);
        if (best_wrong < 0 || wrong < best_wrong)
            best = bit, best_wrong = wrong;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen UNIFONT_HEX OUTPUT_DIR\n");
        return 2;
    }
    auto font = unifont::load(argv[1], 0x20, johab::last_syllable);
    std::string dir = std::string(argv[2]) + "/";

    // DEL has no 8 x 16 glyph in Unifont and stays blank.
    std::vector<BYTE> ascii(engfont_bytes, 0);
    for (char32_t c = 32; c < 128; ++c)
        if (auto g = font.find(c); g != font.end() && g->second.size() == 16)
            std::copy(g->second.begin(), g->second.end(), ascii.begin() + (c - 32) * 16);
    write_file(dir + taviro::fnt_ascii, ascii);

    std::vector<char32_t> common = unifont::ksx1001_syllables();
    std::vector<Syllable> syllables;
    std::vector<std::vector<int>> users(slots);
    for (char32_t c = johab::first_syllable; c <= johab::last_syllable; ++c) {
        std::uint16_t code = johab::syllable(c);
        std::int16_t offsets[3];
        hanpieces(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code), offsets);
        Syllable syl{&font.at(c), std::find(common.begin(), common.end(), c) != common.end()
                                      ? common_weight
                                      : 1};
        for (int b = 0; b < 3; ++b)
            if (offsets[b] >= 0) {
                int g = (block_start[b] + offsets[b]) / 32;
                users[static_cast<std::size_t>(g)].push_back(static_cast<int>(syllables.size()));
            }
        syllables.push_back(syl);
    }

    std::vector<BYTE> pieces(font_bytes, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::array<bool, slots> bit = fit_pixel(syllables, users, x, y);
            for (int g = 0; g < slots; ++g)
                if (bit[static_cast<std::size_t>(g)])
                    pieces[static_cast<std::size_t>(g * 32 + y * 2 + x / 8)] |=
                        static_cast<BYTE>(0x80 >> x % 8);
        }
    write_file(dir + taviro::fnt_hangul, pieces);
    return 0;
}
