// The benchmarks read the generated data files, as the intro does, from the current directory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (chdir(TAVIRO_DATA_DIR) != 0) {
        std::perror(TAVIRO_DATA_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
