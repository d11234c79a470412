// The scaler's sharp look drawing the screen into a window's pixels, against its floor: a
// memset of the same pixels. The two take turns, a few frames each, for many rounds, so that
// both see the same machine; each round gives one ratio.
//
// usage: scaler-bench [WxH...]   (960x720 1440x1080 320x240 by default)

#include "scaler.h"
#include "vga.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int rounds = 31, frames_per_turn = 20;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds a frame, over frames_per_turn frames.
template <class Draw> double time_frames(Draw draw) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames_per_turn; ++i)
        draw();
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames_per_turn;
}

void measure(int width, int height, const std::uint8_t* screen, const std::uint32_t* colours) {
    displays::Scaler scaler(width, height, displays::Look::sharp);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::vector<double> scaling, filling, ratios;
    for (int round = 0; round < rounds; ++round) {
        filling.push_back(time_frames([&] {
            std::memset(pixels.data(), round, pixels.size() * sizeof pixels[0]);
            asm volatile("" : : "r"(pixels.data()) : "memory"); // the pixels are used
        }));
        scaling.push_back(time_frames([&] {
            scaler.draw(screen, colours, pixels.data(), width);
            asm volatile("" : : "r"(pixels.data()) : "memory");
        }));
        ratios.push_back(scaling.back() / filling.back());
    }
    auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("scaler %4d x %4d: %.3f ms a frame, memset %.3f ms: %.2f times (rounds %.2f to "
                "%.2f)\n",
                width, height, median(scaling), median(filling), median(ratios), *least, *most);
}

} // namespace

int main(int argc, char** argv) {
    // Every colour on the screen, in no order, as a picture has them.
    std::vector<std::uint8_t> screen(pc::screen_width * pc::screen_height);
    std::uint32_t colours[256], seed = 1;
    auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    for (auto& p : screen)
        p = static_cast<std::uint8_t>(next());
    for (auto& c : colours)
        c = next() & 0xFFFFFF;

    std::vector<const char*> sizes(argv + 1, argv + argc);
    if (sizes.empty())
        sizes = {"960x720", "1440x1080", "320x240"};
    for (const char* size : sizes) {
        int width = 0, height = 0;
        if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
            std::fputs("usage: scaler-bench [WxH...]\n", stderr);
            return 2;
        }
        measure(width, height, screen.data(), colours);
    }
    return 0;
}
