// The intro suite's data files and their run on the headless display, for the recorder's tests
// (recorder_test.py), which record the same run with taviro-record and compare:
//   intro_fixture_run DATA_DIR RUN_DIR
// writes the twelve data files into DATA_DIR, plays them, and writes into RUN_DIR
//   run.json  the hold before each key, the run's end in ns, each wait as {"frame", "screen",
//             "palette"} and each frame shown as [number, begins at ns, screen, palette]
//   screens   the screens the run showed and the screens at its waits, 64,000 palette indices
//   palettes  the DAC as a monitor shows it, 256 x (red, green, blue) of 8 bits each
//   sharp     each wait's page in the window's sharp look at the video's size, 960 x 720 x RGB

#include "clock.h"
#include "intro_fixture.h"
#include "scaler.h"
#include "shown_screen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each distinct byte string once, in the order first seen.
struct Table {
    std::vector<std::vector<BYTE>> items;
    std::map<std::vector<BYTE>, std::size_t> index;
    std::size_t operator()(const std::vector<BYTE>& item) {
        auto [at, added] = index.try_emplace(item, items.size());
        if (added)
            items.push_back(item);
        return at->second;
    }
};

// Colours 0x00RRGGBB as bytes red, green, blue.
std::vector<BYTE> rgb(const std::uint32_t* colours, std::size_t count) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(),
                     {BYTE(colours[i] >> 16), BYTE(colours[i] >> 8), BYTE(colours[i])});
    return bytes;
}

std::vector<BYTE> palette(const std::vector<BYTE>& dac) {
    std::uint32_t colours[256];
    displays::dac_colours(dac.data(), colours);
    return rgb(colours, 256);
}

std::vector<BYTE> sharp(const Wait& wait) {
    std::uint32_t colours[256];
    displays::dac_colours(wait.dac.data(), colours);
    std::vector<std::uint32_t> look(960 * 720);
    displays::scale_screen(wait.pixels.data(), colours, 960, 720, displays::Look::sharp,
                           look.data(), 960);
    return rgb(look.data(), look.size());
}

bool write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

bool write(const fs::path& path, const std::vector<std::vector<BYTE>>& items) {
    std::string bytes;
    for (const auto& item : items)
        bytes.append(item.begin(), item.end());
    return write(path, bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: intro_fixture_run DATA_DIR RUN_DIR\n";
        return 2;
    }
    const fs::path data = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
    write_fixture(data);
    fs::create_directories(out);
    fs::current_path(data);
    const Keys keys;
    const Played run = play(keys);
    if (run.status != 0) {
        std::cerr << "intro_fixture_run: the intro ended with " << run.status << "\n";
        return 1;
    }

    Table screens, palettes;
    std::vector<std::vector<BYTE>> pages;
    std::ostringstream json;
    json << "{\"hold\": " << keys.hold << ", \"end_ns\": " << run.end_ns << ",\n \"waits\": [";
    for (std::size_t i = 0; i < run.waits.size(); ++i) {
        const Wait& w = run.waits[i];
        json << (i ? ", " : "") << "{\"frame\": " << w.frame
             << ", \"screen\": " << screens(w.pixels)
             << ", \"palette\": " << palettes(palette(w.dac)) << "}";
        pages.push_back(sharp(w));
    }
    json << "],\n \"frames\": [";
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const Shown& f = run.frames[i];
        json << (i ? ",\n  " : "") << "[" << f.number << ", " << pc::frame_boundary(f.number)
             << ", " << screens(run.screens[f.screen]) << ", " << palettes(palette(f.dac)) << "]";
    }
    json << "]}\n";
    bool written = write(out / "run.json", json.str()) && write(out / "screens", screens.items) &&
                   write(out / "palettes", palettes.items) && write(out / "sharp", pages);
    return written ? 0 : 1;
}
