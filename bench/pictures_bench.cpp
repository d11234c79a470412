// Pictures and sprites from their files as the intro reads them, beside SDL2_image loading the
// same files, beside the floor for pictures (opening the file, one fread of all of it into a
// page-aligned buffer, closing it) and beside a straightforward decoder for sprites.

#include "headless.h"
#include "layout.h"
#include "pc.h"
#include "vga256.h"

#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The floor. Its buffer starts on a page: a read into one that starts a few bytes into a page
// costs several times as much here, and would flatter every ratio against it.
void read_whole(const char* name) {
    alignas(4096) static char buffer[1 << 20];
    std::FILE* f = std::fopen(name, "rb");
    benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
}

void sdl_image(const char* name) {
    SDL_Surface* s = IMG_LoadTyped_RW(SDL_RWFromFile(name, "rb"), 1, "PCX");
    benchmark::DoNotOptimize(s->pixels);
    SDL_FreeSurface(s);
}

// The anchor for sprites, as anyone would first write it: the file read whole, each row's codes
// one at a time into a row buffer, the row's width copied to the screen, the palette block kept.
void plain_sprite(const char* name, int x, int y) {
    static std::vector<unsigned char> file(1 << 20);
    static unsigned char row[320 + 64], palette[769];
    std::FILE* f = std::fopen(name, "rb");
    std::size_t size = std::fread(file.data(), 1, file.size(), f);
    std::fclose(f);
    auto word = [&](int at) { return file[at] | file[at + 1] << 8; };
    int width = word(8) + 1, height = word(10) + 1, length = file[65] * word(66);
    std::size_t at = 128;
    for (int r = 0; r < height && at < size; ++r) {
        int position = 0;
        do {
            unsigned char code = file[at++];
            if ((code & 0xC0) == 0xC0) {
                unsigned char value = file[at++];
                for (int n = code & 0x3F; n > 0; --n, ++position)
                    if (position < 320)
                        row[position] = value;
            } else if (position < 320) {
                row[position++] = code;
            } else {
                ++position;
            }
        } while (position < length && at < size);
        std::memcpy(pc::far_join(pc::video_segment, static_cast<std::uint16_t>((y + r) * 320 + x)),
                    row, static_cast<std::size_t>(std::min(width, 320 - x)));
    }
    if (at + sizeof palette <= size)
        std::memcpy(palette, &file[at], sizeof palette);
    benchmark::DoNotOptimize(palette);
}

using steady = std::chrono::steady_clock;

double seconds(steady::time_point from, steady::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Each turn repeats its work this often, so that a turn is long beside the clock's own cost.
constexpr int repeats = 8;

template <class Work> double time_turn(Work work) {
    auto start = steady::now();
    for (int i = 0; i < repeats; ++i)
        work();
    return seconds(start, steady::now());
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void decode_picture(const char* name) {
    BYTE* picture = nullptr;
    readpcxfilebuf(name, &picture);
    pc::farfree(picture);
}

void BM_readpcxfilebuf(benchmark::State& state, const char* name) {
    for (auto _ : state)
        decode_picture(name);
}

// Each data picture and its floor in turn, timed one after the other in every round, so that
// all of them see the same load on a shared machine: the medians of each round's ratios.
void BM_pictures_interleaved(benchmark::State& state) {
    const char* const pictures[] = {taviro::exd0, taviro::title_picture, taviro::exd3};
    std::vector<double> to_floor[std::size(pictures)], to_sdl;
    for (auto _ : state)
        for (std::size_t p = 0; p < std::size(pictures); ++p) {
            const char* name = pictures[p];
            double floor = time_turn([&] { read_whole(name); });
            double decoder = time_turn([&] { decode_picture(name); });
            to_floor[p].push_back(decoder / floor);
            if (p == 0 && to_floor[p].size() % 4 == 1) // SDL2_image, far slower, now and then
                to_sdl.push_back(decoder / time_turn([&] { sdl_image(name); }));
        }
    for (std::size_t p = 0; p < std::size(pictures); ++p)
        state.counters[std::string("x_floor_") + pictures[p]] = median(to_floor[p]);
    state.counters["exd0_of_SDL2_image"] = median(to_sdl);
}

// Each sprite as the intro draws it, and the plain decoder drawing it at the same place, in
// turn every round; for the world map SDL2_image as well.
void BM_sprites_interleaved(benchmark::State& state) {
    struct Sprite {
        const char* name;
        taviro::Origin at;
    };
    std::vector<Sprite> sprites;
    for (const char* name : taviro::scene1_frames)
        sprites.push_back({name, taviro::scene_frame_origin});
    for (const char* name : taviro::scene2_frames)
        sprites.push_back({name, taviro::scene_frame_origin});
    sprites.push_back({taviro::world_map, taviro::world_map_origin});
    displays::headless::reset();
    setvmode(0x13);
    std::vector<std::vector<double>> to_plain(sprites.size());
    std::vector<double> map_to_sdl;
    for (auto _ : state)
        for (std::size_t s = 0; s < sprites.size(); ++s) {
            const Sprite& sprite = sprites[s];
            double plain = time_turn([&] { plain_sprite(sprite.name, sprite.at.x, sprite.at.y); });
            double decoder =
                time_turn([&] { displaypccfile(sprite.name, 1, sprite.at.x, sprite.at.y); });
            to_plain[s].push_back(decoder / plain);
            if (sprite.name == taviro::world_map)
                map_to_sdl.push_back(decoder / time_turn([&] { sdl_image(sprite.name); }));
        }
    for (std::size_t s = 0; s < sprites.size(); ++s)
        state.counters[std::string("of_plain_") + sprites[s].name] = median(to_plain[s]);
    state.counters["wm.map_of_SDL2_image"] = median(map_to_sdl);
}

void BM_displaypccfile(benchmark::State& state) {
    displays::headless::reset();
    setvmode(0x13);
    for (auto _ : state)
        displaypccfile(taviro::world_map, 1, taviro::world_map_origin.x,
                       taviro::world_map_origin.y);
}

void BM_SDL_image(benchmark::State& state, const char* name) {
    for (auto _ : state)
        sdl_image(name);
}

void BM_fread_whole(benchmark::State& state, const char* name) {
    for (auto _ : state)
        read_whole(name);
}

} // namespace

BENCHMARK_CAPTURE(BM_readpcxfilebuf, exd0, "exd0.dat");
BENCHMARK_CAPTURE(BM_readpcxfilebuf, title, "title.g");
BENCHMARK_CAPTURE(BM_readpcxfilebuf, exd3, "exd3.dat");
// Thirty rounds.
BENCHMARK(BM_pictures_interleaved)->Iterations(30);
BENCHMARK(BM_sprites_interleaved)->Iterations(30);
BENCHMARK_CAPTURE(BM_SDL_image, exd0, "exd0.dat");
BENCHMARK_CAPTURE(BM_fread_whole, exd0, "exd0.dat");
BENCHMARK(BM_displaypccfile);
BENCHMARK_CAPTURE(BM_SDL_image, wm, "wm.map");
BENCHMARK_CAPTURE(BM_fread_whole, wm, "wm.map");
