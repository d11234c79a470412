// A whole fade's work, 102 palette writes of 768 DAC transfers each, on the headless display,
// whose retrace waits take no time.

#include "headless.h"
#include "vga256.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Fade_In(benchmark::State& state) {
    displays::headless::reset();
    setvmode(0x13);
    for (auto _ : state)
        Fade_In();
}

} // namespace

BENCHMARK(BM_Fade_In);
