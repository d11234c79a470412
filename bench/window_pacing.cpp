// Measures the window: a fade in and a fade out over a screen of all 256 colours, reporting
// the frames shown during each (101 retrace steps: one frame each, none missed), their
// intervals and the CPU time the fades cost; then a key wait, whose CPU time is
// reported when the key comes, followed by the moment the next fade begins (CLOCK_MONOTONIC,
// for comparison with the moment the key was sent).

#include "pc.h"
#include "vga256.h"
#include "window.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double cpu_seconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Shown {
    std::int64_t frame, ns;
};

void report_fade(const char* name, const std::vector<Shown>& shown, double cpu) {
    double period_ms = 1000.0 / 70.086, sum = 0, longest = 0;
    int missing = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        double interval = static_cast<double>(shown[i].ns - shown[i - 1].ns) / 1e6;
        sum += interval;
        longest = std::max(longest, interval);
        missing += static_cast<int>(shown[i].frame - shown[i - 1].frame - 1);
    }
    double seconds = static_cast<double>(shown.back().ns - shown.front().ns) / 1e9;
    std::printf("%s: %zu frames shown, one per retrace step, %d missed; interval mean %.4f ms "
                "(period %.4f ms, %+.3f%%), longest %.3f ms; CPU %.1f%% of one core\n",
                name, shown.size(), missing, sum / static_cast<double>(shown.size() - 1), period_ms,
                (sum / static_cast<double>(shown.size() - 1) / period_ms - 1) * 100, longest,
                cpu / seconds * 100);
}

} // namespace

int main() {
    setvmode(0x13);
    BYTE* screen = pc::segment_base(pc::video_segment);
    for (int i = 0; i < 64000; ++i)
        screen[i] = static_cast<BYTE>(i % 320 * 256 / 320);
    for (int i = 0; i < 256; ++i) {
        R_[i] = static_cast<BYTE>(i / 4);
        G_[i] = static_cast<BYTE>(63 - i / 4);
        B_[i] = static_cast<BYTE>(i % 64);
    }
    std::vector<Shown> shown;
    pc::window::on_frame_shown([&](std::int64_t frame, std::int64_t ns) {
        shown.push_back({frame, ns});
    });
    pc::delay_frames(35); // let the window settle

    for (auto fade : {&Fade_In, &Fade_Out}) {
        shown.clear();
        double cpu = cpu_seconds();
        fade();
        report_fade(fade == &Fade_In ? "Fade_In" : "Fade_Out", shown, cpu_seconds() - cpu);
    }

    Fade_In();
    std::printf("waiting for a key\n");
    std::fflush(stdout);
    double cpu = cpu_seconds();
    auto wait_start = monotonic_ns();
    pc::getch();
    std::int64_t fade_start = monotonic_ns();
    cpu = cpu_seconds() - cpu;
    Fade_Out();
    double waited = static_cast<double>(fade_start - wait_start) / 1e9;
    std::printf("key wait: %.1f s, CPU %.3f%% of one core\nfade began at %lld\n", waited,
                cpu / waited * 100, static_cast<long long>(fade_start));
    setvmode(3);
    return 0;
}
