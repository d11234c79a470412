/*
 * Builds the intro's data files from formulas, so that a test can work out any pixel it expects,
 * and records a run of the intro on them. write_fixture encodes each picture with a palette and
 * adds two fonts. play sets callbacks on the headless display, which copy screen, DAC and heap use
 * into a Played, and then calls taviro::main. The data files must be in the current directory by
 * then.
 */
#include "intro_fixture.h"

#include "headless.h"
#include "machine.h"
#include "pcx_writer.h"
#include "taviro.h"
#include "vga.h"
#include "vga256.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<BYTE> pcx(const Picture& p, const Colour& colour) {
    std::vector<BYTE> pixels, rgb;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            pixels.push_back(p.pixel(x, y));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(colour(i, c));
    return pcx_writer::picture(p.width, p.height, pixels, rgb);
}

// Sprites carry a palette block of their own, which is never installed.
const Colour sprite_colours = [](int, int) { return BYTE(255); };

// Sixteen indices from base up: with base 50, pixel (3, 5) is 50 + 13 = 63. The bases below keep
// the sprites' ranges apart, so a pixel left over from another frame can be told by its value.
Pixel pattern(int base) {
    return [base](int x, int y) { return BYTE(base + (x + 2 * y) % 16); };
}

// Every glyph, Hangul piece or ASCII character, sets its even rows whole and leaves the odd
// rows clear, so that text and scene both show.
std::vector<BYTE> font(int glyphs, int bytes_per_row) {
    std::vector<BYTE> file;
    for (int g = 0; g < glyphs; ++g)
        for (int row = 0; row < 16; ++row)
            file.insert(file.end(), bytes_per_row, row % 2 ? 0 : 0xFF);
    return file;
}

void write(const fs::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace

const Colour banner_colours = [](int i, int c) {
    return BYTE(c == 0 ? i : c == 1 ? 255 - i : i * 7);
};
const Colour title_colours = [](int i, int c) { return BYTE(c == 0 ? 255 - i : c == 1 ? i : 128); };
const Colour credits_colours = [](int i, int c) {
    return BYTE(c == 0 ? i * 3 : c == 1 ? 64 : i * 5);
};

// Values run from 1 to 250, never 0, so the strip stands out from a cleared screen. Neighbours in
// a row differ, so a shift by one column shows.
const Picture banner{"exd0.dat", 320, 200,
                     [](int x, int y) { return BYTE(1 + (x * 5 + y * 3) % 250); }};
const Picture title{"title.g", 320, 200, [](int x, int y) { return BYTE((x + y) % 256); }};
const Picture credits{"exd3.dat", 320, 200,
                      [](int x, int y) { return BYTE(40 + (x / 4 + y / 4) % 150); }};
// Each scene's frames of other sizes, so that a smaller frame leaves the larger one around it.
const std::vector<Picture> sprites = {
    {"d1a.ani", 60, 40, pattern(50)},   {"d1b.ani", 50, 30, pattern(70)},
    {"d1c.ani", 40, 20, pattern(90)},   {"d2a.ani", 40, 20, pattern(110)},
    {"d2b.ani", 60, 40, pattern(130)},  {"d2c.ani", 50, 30, pattern(150)},
    {"wm.map", 180, 108, pattern(200)},
};

const Picture& sprite(const std::string& name) {
    return *std::find_if(sprites.begin(), sprites.end(),
                         [&](const Picture& p) { return p.name == name; });
}

void write_fixture(const fs::path& dir) {
    fs::create_directories(dir);
    write(dir / banner.name, pcx(banner, banner_colours));
    write(dir / title.name, pcx(title, title_colours));
    write(dir / credits.name, pcx(credits, credits_colours));
    for (const Picture& p : sprites)
        write(dir / p.name, pcx(p, sprite_colours));
    // 360 Hangul pieces of 16 rows by 2 bytes make 11,520 bytes; 96 characters of 16 rows by 1
    // byte make 1,536.
    write(dir / "hangulg.fnt", font(11520 / 32, 2));
    write(dir / "ascii0.fnt", font(96, 1));
}

Played play(const Keys& keys) {
    Played run;
    std::vector<std::string> opened;
    // Each file asked for since the last wait, with the number of waits begun before it.
    auto note_opens = [&] {
        // The size of run.opened marks how far the trace has been copied, so each call takes just
        // the new names.
        for (std::size_t i = run.opened.size(); i < opened.size(); ++i)
            run.opened.emplace_back(opened[i], static_cast<int>(run.waits.size()));
    };
    displays::headless::reset();
    displays::headless::on_frame([&](const displays::headless::Frame& f) {
        // A screen is stored when it differs from the last one stored: frames in a row with the
        // same content share an index, and a content that comes back later gets a new one.
        if (run.screens.empty() ||
            !std::equal(run.screens.back().begin(), run.screens.back().end(), f.pixels))
            run.screens.emplace_back(f.pixels, f.pixels + 64000);
        run.frames.push_back({f.number, run.screens.size() - 1, {f.dac, f.dac + 768}});
        run.most_heap_at_a_frame = std::max(run.most_heap_at_a_frame, pc::far_bytes_in_use());
        keys.at_frame(run);
    });
    displays::headless::on_key_wait([&] {
        // Has to come before the wait is added, so that files opened ahead of the first wait count
        // 0 waits.
        note_opens();
        run.waits.push_back({Screen(pc::frame_buffer(), pc::frame_buffer() + 64000),
                             {pc::dac_registers(), pc::dac_registers() + 768},
                             displays::headless::frame_number(),
                             pc::far_bytes_in_use()});
        // The wait is already in run.waits, so codes is given 1 at the first.
        return displays::headless::KeyPress{keys.hold,
                                            keys.codes(static_cast<int>(run.waits.size()))};
    });
    pc::trace_file_opens(&opened);
    run.status = taviro::main();
    // opened is a local, so the trace is ended before play returns.
    pc::trace_file_opens(nullptr);
    run.heap_peak = pc::far_bytes_peak();
    run.mode_at_end = pc::video_mode();
    run.end_ns = displays::headless::now_ns();
    note_opens();
    displays::headless::reset();
    return run;
}
