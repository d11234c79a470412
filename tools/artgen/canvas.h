// The drawing kit of the picture generator: the shared palette as colour ramps, an 8-bit
// canvas, ordered dithering, value noise and distances to strokes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

using BYTE = std::uint8_t;

// A run of palette indices from dark to light.
struct Ramp {
    int first, count;
};

namespace ramp {
constexpr Ramp night{1, 14};  // dark blue greys, quiet enough behind text
constexpr Ramp gold{15, 16};  // white at 15, down through gold and orange to red at 30
constexpr Ramp space{32, 32}; // black, deep blue, violet, starlight
constexpr Ramp ocean{64, 32};
constexpr Ramp land{96, 32};     // dark forest to pale sand
constexpr Ramp smoke{128, 32};   // soot to pale grey clouds
constexpr Ramp fire{160, 32};    // ember red to white heat
constexpr Ramp metal{192, 32};   // blue steel
constexpr Ramp psychic{224, 32}; // violet to white glow
} // namespace ramp

constexpr BYTE white = 15;

// 256 red, green, blue triples, 8 bits each: the one palette of every file.
std::vector<BYTE> palette();

// The palette index for the level t (0 to 1) of a ramp, dithered by the pixel's position.
BYTE shade(Ramp r, double t, int x, int y);

struct Canvas {
    int width, height;
    std::vector<BYTE> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    BYTE& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A PCX file of one plane of 8-bit pixels with the shared palette.
void write_pcx(const std::string& path, const Canvas& c);

// Smooth value noise in 0..1 and its sum over octaves (also 0..1).
double noise(double x, double y, std::uint32_t seed);
double fbm(double x, double y, std::uint32_t seed, int octaves);
std::uint32_t hash(int x, int y, std::uint32_t seed);

struct Point {
    double x, y;
};
struct Segment {
    Point a, b;
};
double distance(Point p, const Segment& s);
double distance(Point p, const std::vector<Segment>& strokes);
// An arc as a chain of short segments; angles in radians, y downward.
void add_arc(std::vector<Segment>& out, Point centre, double rx, double ry, double from, double to,
             int pieces);

double clamp01(double v);
double smoothstep(double edge0, double edge1, double v);

} // namespace art
