// Measures the window: fades in and out over a screen of all 256 colours, reporting the frames
// shown during each (101 retrace steps, at best one frame each), the steps that passed without
// a frame of their own, their intervals and the CPU time the fades cost, the player's and, when
// TAVIRO_XSERVER_PID names it, the X server's. With --key-wait, then a key wait, whose CPU time is
// reported when the key comes, followed by the moment the next fade begins (CLOCK_MONOTONIC, for
// comparison with the moment the key was sent).
//
// usage: window-pacing [--fullscreen] [--key-wait]   (SDL_RENDER_DRIVER=software: no GPU path)

#include "pc.h"
#include "vga256.h"
#include "window.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double cpu_seconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc (in clock ticks); 0 when unknown.
double server_cpu_seconds() {
    const char* pid = std::getenv("TAVIRO_XSERVER_PID");
    if (!pid)
        return 0;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    auto end = line.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : line.substr(end + 2) + " ")
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    // After the name: state is field 3 of the file, utime 14 and stime 15.
    if (fields.size() < 13)
        return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Shown {
    std::int64_t frame, ns;
};

void report_fade(const char* name, const std::vector<Shown>& shown) {
    double period_ms = 1000.0 / 70.086, sum = 0, longest = 0;
    int missing = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        double interval = static_cast<double>(shown[i].ns - shown[i - 1].ns) / 1e6;
        sum += interval;
        longest = std::max(longest, interval);
        missing += static_cast<int>(shown[i].frame - shown[i - 1].frame - 1);
    }
    double mean = sum / static_cast<double>(shown.size() - 1);
    std::printf("%s: %zu frames shown, ", name, shown.size());
    if (missing == 0)
        std::printf("one per retrace step, none missed");
    else
        std::printf("retrace steps that passed without a frame of their own: %d", missing);
    std::printf("; interval mean %.4f ms (period %.4f ms, %+.3f%%), longest %.3f ms\n", mean,
                period_ms, (mean / period_ms - 1) * 100, longest);
}

} // namespace

int main(int argc, char** argv) {
    displays::window::Settings settings;
    bool key_wait = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fullscreen") == 0) {
            settings.fullscreen = true;
        } else if (std::strcmp(argv[i], "--key-wait") == 0) {
            key_wait = true;
        } else {
            std::fputs("usage: window-pacing [--fullscreen] [--key-wait]\n", stderr);
            return 2;
        }
    }
    displays::window::configure(settings);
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
    displays::window::on_frame_shown([&](std::int64_t frame, std::int64_t ns) {
        shown.push_back({frame, ns});
    });
    pc::delay_frames(35); // let the window settle

    // Three fades each way; the CPU over all six, timed on the display's clock.
    double cpu = cpu_seconds(), server = server_cpu_seconds();
    std::int64_t began = monotonic_ns();
    for (int round = 0; round < 3; ++round)
        for (auto fade : {&Fade_In, &Fade_Out}) {
            shown.clear();
            fade();
            if (round == 0)
                report_fade(fade == &Fade_In ? "Fade_In" : "Fade_Out", shown);
        }
    double seconds = static_cast<double>(monotonic_ns() - began) / 1e9;
    std::printf("fades: CPU %.1f%% of one core in the player, %.1f%% in the X server\n",
                (cpu_seconds() - cpu) / seconds * 100,
                (server_cpu_seconds() - server) / seconds * 100);
    if (!key_wait) {
        setvmode(3);
        return 0;
    }

    Fade_In();
    std::printf("waiting for a key\n");
    std::fflush(stdout);
    cpu = cpu_seconds();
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
