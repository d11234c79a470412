// Pictures and sprites from their files as the intro reads them, beside SDL2_image loading the
// same files, and beside the floor: opening the file, one fread of all of it into a page-aligned
// buffer, closing it.

#include "headless.h"
#include "pc.h"
#include "vga256.h"

#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

void BM_readpcxfilebuf(benchmark::State& state) {
    for (auto _ : state) {
        BYTE* picture = nullptr;
        readpcxfilebuf("exd0.dat", &picture);
        pc::farfree(picture);
    }
}

// readpcxfilebuf and its floor in turn, timed one after the other in every round, so that both
// see the same load on a shared machine: the medians of each round's ratio.
void BM_readpcxfilebuf_interleaved(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    std::vector<double> to_floor, to_sdl;
    for (auto _ : state) {
        auto t0 = clock::now();
        read_whole("exd0.dat");
        auto t1 = clock::now();
        BYTE* picture = nullptr;
        readpcxfilebuf("exd0.dat", &picture);
        pc::farfree(picture);
        auto t2 = clock::now();
        double decoder = std::chrono::duration<double>(t2 - t1).count();
        to_floor.push_back(decoder / std::chrono::duration<double>(t1 - t0).count());
        if (to_floor.size() % 16 == 1) { // SDL2_image, twenty times slower, now and then
            sdl_image("exd0.dat");
            to_sdl.push_back(decoder / std::chrono::duration<double>(clock::now() - t2).count());
        }
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["x_floor"] = median(to_floor);
    state.counters["of_SDL2_image"] = median(to_sdl);
}

void BM_displaypccfile(benchmark::State& state) {
    displays::headless::reset();
    setvmode(0x13);
    for (auto _ : state)
        displaypccfile("wm.map", 1, 70, 46);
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

BENCHMARK(BM_readpcxfilebuf);
BENCHMARK(BM_readpcxfilebuf_interleaved);
BENCHMARK_CAPTURE(BM_SDL_image, exd0, "exd0.dat");
BENCHMARK_CAPTURE(BM_fread_whole, exd0, "exd0.dat");
BENCHMARK(BM_displaypccfile);
BENCHMARK_CAPTURE(BM_SDL_image, wm, "wm.map");
BENCHMARK_CAPTURE(BM_fread_whole, wm, "wm.map");
