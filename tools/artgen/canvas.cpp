/*
 * Turns the ramp levels, noise values and stroke distances that pictures are painted from into
 * palette indices, and stores finished canvases as PCX files. A pixel's brightness passes through
 * shade, which picks an index inside one ramp, while palette builds the colours for those same
 * ramps, so the two agree only as long as both use the same ramp constants. The helpers keep no
 * state: noise comes from hashing lattice coordinates with a seed, so equal arguments give equal
 * pictures on each run.
 */
#include "canvas.h"

#include "pcx_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace art {

namespace {

struct Stop {
    double at;
    int r, g, b;
};

// Linear interpolation through the stops, which run from 0 to 1.
void fill_ramp(std::vector<BYTE>& pal, Ramp ramp, std::initializer_list<Stop> stops) {
    const Stop* s = stops.begin();
    for (int i = 0; i < ramp.count; ++i) {
        double t = ramp.count == 1 ? 0 : static_cast<double>(i) / (ramp.count - 1);
        // t only grows with i, so s never has to step back. Stopping at the second last stop keeps
        // s[1] valid, which needs at least two stops.
        while (s + 2 < stops.end() && t > s[1].at)
            ++s;
        double u = clamp01((t - s[0].at) / (s[1].at - s[0].at));
        auto mix = [u](int a, int b) { return static_cast<BYTE>(std::lround(a + (b - a) * u)); };
        std::size_t p = static_cast<std::size_t>(ramp.first + i) * 3;
        pal[p] = mix(s[0].r, s[1].r);
        pal[p + 1] = mix(s[0].g, s[1].g);
        pal[p + 2] = mix(s[0].b, s[1].b);
    }
}

constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

} // namespace

std::vector<BYTE> palette() {
    // The ramps and the single entry 31 cover 1 to 255; index 0 stays black from this fill.
    std::vector<BYTE> pal(768, 0);
    fill_ramp(pal, ramp::night, {{0, 6, 6, 14}, {1, 52, 58, 84}});
    fill_ramp(pal, ramp::gold,
              {{0, 255, 255, 255}, {0.3, 255, 232, 120}, {0.65, 255, 150, 30}, {1, 210, 40, 24}});
    fill_ramp(pal, {31, 1}, {{0, 28, 28, 28}, {1, 28, 28, 28}});
    fill_ramp(pal, ramp::space,
              {{0, 0, 0, 4},
               {0.3, 8, 10, 44},
               {0.6, 50, 34, 104},
               {0.85, 140, 120, 200},
               {1, 236, 232, 255}});
    fill_ramp(pal, ramp::ocean,
              {{0, 0, 6, 24}, {0.4, 8, 40, 112}, {0.75, 36, 110, 200}, {1, 160, 216, 255}});
    fill_ramp(pal, ramp::land,
              {{0, 4, 18, 6},
               {0.35, 28, 84, 30},
               {0.65, 108, 136, 52},
               {0.85, 188, 168, 104},
               {1, 240, 232, 204}});
    fill_ramp(pal, ramp::smoke,
              {{0, 4, 4, 4}, {0.35, 38, 34, 34}, {0.7, 110, 104, 100}, {1, 236, 236, 236}});
    fill_ramp(pal, ramp::fire,
              {{0, 24, 0, 0},
               {0.35, 128, 12, 0},
               {0.65, 228, 84, 0},
               {0.85, 255, 200, 40},
               {1, 255, 255, 224}});
    fill_ramp(pal, ramp::metal,
              {{0, 8, 10, 14}, {0.35, 56, 66, 84}, {0.7, 140, 152, 168}, {1, 240, 244, 252}});
    fill_ramp(pal, ramp::psychic,
              {{0, 8, 0, 18},
               {0.3, 58, 10, 108},
               {0.6, 150, 40, 220},
               {0.85, 232, 136, 255},
               {1, 255, 244, 255}});
    return pal;
}

BYTE shade(Ramp r, double t, int x, int y) {
    // The matrix adds between -15/32 and +15/32 of a step before rounding. With t = 0.5 and 32
    // colours the level is 15.5, so cells 0 to 7 round to 15 and cells 8 to 15 to 16, an even mix.
    double level = clamp01(t) * (r.count - 1) + (bayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
    int i = std::clamp(static_cast<int>(std::lround(level)), 0, r.count - 1);
    return static_cast<BYTE>(r.first + i);
}

void write_pcx(const std::string& path, const Canvas& c) {
    std::vector<BYTE> out = pcx_writer::picture(c.width, c.height, c.pixels, palette());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Closing flushes buffered bytes and can fail too, so its result counts as part of the write.
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

std::uint32_t hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double noise(double x, double y, std::uint32_t seed) {
    // floor rather than a plain cast keeps fx and fy in 0 to 1 for negative coordinates as well.
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    auto corner = [&](int dx, int dy) { return hash(ix + dx, iy + dy, seed) / 4294967295.0; };
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

double fbm(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, weight = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += noise(x, y, seed + static_cast<std::uint32_t>(o)) * weight;
        total += weight;
        x *= 2.03;
        y *= 2.03;
        weight *= 0.5;
    }
    // Five octaves weigh 0.96875 together; dividing by that keeps the full 0 to 1 range. At least
    // one octave is needed, or this is 0 / 0.
    return sum / total;
}

double distance(Point p, const Segment& s) {
    double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    double len2 = dx * dx + dy * dy;
    // Clamping the projection makes the stroke ends round; a segment of no length counts as a
    // point.
    double t = len2 == 0 ? 0 : clamp01(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

double distance(Point p, const std::vector<Segment>& strokes) {
    // Without strokes this large value is returned, so everything lies far outside.
    double d = 1e9;
    for (const Segment& s : strokes)
        d = std::min(d, distance(p, s));
    return d;
}

void add_arc(std::vector<Segment>& out, Point centre, double rx, double ry, double from, double to,
             int pieces) {
    auto at = [&](int i) {
        double a = from + (to - from) * i / pieces;
        return Point{centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)};
    };
    for (int i = 0; i < pieces; ++i)
        out.push_back({at(i), at(i + 1)});
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Edges may be given in falling order to get a falling curve: edges 63 and 49 with v = 56 give t =
// -7 / -14 = 0.5. Equal edges would divide by zero.
double smoothstep(double edge0, double edge1, double v) {
    double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

} // namespace art
