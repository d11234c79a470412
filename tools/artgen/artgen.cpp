// Draws the intro's pictures and sprites and writes them as PCX files, all with one palette:
//   artgen UNIFONT_HEX OUTPUT_DIR
// Every picture is drawn in screen coordinates of the place where the intro shows it, so that
// what lands under the story text stays dark and the sprite-sheet frames line up.

#include "canvas.h"
#include "layout.h"
#include "unifont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

using namespace art;

namespace {

constexpr double pi = 3.14159265358979323846;

// --- Backgrounds ------------------------------------------------------------------------

// Faint stars on black; most are one dim pixel, a few bright ones have a cross.
double star(int x, int y, std::uint32_t seed) {
    auto at = [seed](int sx, int sy) {
        std::uint32_t h = hash(sx, sy, seed);
        return h % 97 == 0 ? 0.35 + (h >> 24) / 255.0 * 0.65 : 0.0;
    };
    double s = at(x, y);
    double cross = std::max({at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)});
    return std::max(s, cross > 0.9 ? 0.45 : 0.0);
}

// Deep space with a violet haze of the given strength and stars.
BYTE space(int x, int y, std::uint32_t seed, double haze) {
    double n = fbm(x / 70.0, y / 45.0, seed, 5);
    double t = std::pow(smoothstep(0.35, 0.85, n), 1.5) * haze;
    t = std::max(t, star(x, y, seed + 7));
    return t < 0.03 ? 0 : shade(ramp::space, t, x, y);
}

// --- Letters ------------------------------------------------------------------------------

// The strokes of a capital in a unit box, y downward.
std::vector<Segment> capital(char c) {
    std::vector<Segment> s;
    switch (c) {
    case 'T':
        s = {{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}};
        break;
    case 'A':
        s = {{{0, 1}, {0.5, 0}}, {{0.5, 0}, {1, 1}}, {{0.24, 0.62}, {0.76, 0.62}}};
        break;
    case 'V':
        s = {{{0, 0}, {0.5, 1}}, {{0.5, 1}, {1, 0}}};
        break;
    case 'I':
        s = {{{0.5, 0}, {0.5, 1}}, {{0.2, 0}, {0.8, 0}}, {{0.2, 1}, {0.8, 1}}};
        break;
    case 'R':
        s = {{{0, 0}, {0, 1}}, {{0, 0}, {0.6, 0}}, {{0.6, 0.54}, {0, 0.54}}, {{0.5, 0.54}, {1, 1}}};
        add_arc(s, {0.6, 0.27}, 0.4, 0.27, -pi / 2, pi / 2, 12);
        break;
    case 'O':
        add_arc(s, {0.5, 0.5}, 0.5, 0.5, 0, 2 * pi, 32);
        break;
    }
    return s;
}

// A word of capitals set in pixel strokes: each letter w x h, gap pixels apart, stroke half
// width hw.
std::vector<Segment> word(const char* text, double x0, double y0, double w, double h, double gap,
                          double hw) {
    std::vector<Segment> out;
    for (int i = 0; text[i]; ++i) {
        double lx = x0 + i * (w + gap) + hw, ly = y0 + hw;
        for (Segment s : capital(text[i])) {
            auto place = [&](Point p) {
                return Point{lx + p.x * (w - 2 * hw), ly + p.y * (h - 2 * hw)};
            };
            out.push_back({place(s.a), place(s.b)});
        }
    }
    return out;
}

// Chrome letters with a dark rim and a violet glow around them; false outside the glow.
bool logo(const std::vector<Segment>& strokes, double top, double height, double hw, int x, int y,
          BYTE& out) {
    double d = distance({x + 0.5, y + 0.5}, strokes) - hw;
    if (d < 0) {
        double v = (y - top) / height; // chrome: sky above the horizon, ground below
        double t = v < 0.5 ? 0.95 - v * 0.9 : 0.25 + (v - 0.5) * 1.1;
        out = shade(ramp::metal, t, x, y);
    } else if (d < 1.2) {
        out = shade(ramp::metal, 0.05, x, y);
    } else {
        double g = 0.75 * std::exp(-(d - 1.2) / 4.0);
        if (g < 0.05)
            return false;
        out = shade(ramp::psychic, g, x, y);
    }
    return true;
}

using Font = std::map<char32_t, unifont::Glyph>;

// Whether (x, y) is ink of a line of Unifont glyphs set from (x0, y0), each pixel scale x
// scale.
bool lettering(const Font& font, std::u32string_view text, int x0, int y0, int scale, int x,
               int y) {
    int gx = (x - x0) / scale, gy = (y - y0) / scale;
    if (x < x0 || y < y0 || gy >= 16)
        return false;
    for (char32_t c : text) {
        const unifont::Glyph& g = font.at(c);
        int width = static_cast<int>(g.size()) / 2;
        if (gx < width)
            return unifont::ink(g, gx, gy);
        gx -= width;
    }
    return false;
}

// --- Planets ------------------------------------------------------------------------------

struct Sphere {
    double cx, cy, r;
    // unit normal at a screen point; false outside
    bool normal(double x, double y, double& nx, double& ny, double& nz) const {
        nx = (x - cx) / r;
        ny = (y - cy) * 1.2 / r; // the screen's pixels are 1.2 times as tall as wide
        double q = 1 - nx * nx - ny * ny;
        if (q <= 0)
            return false;
        nz = std::sqrt(q);
        return true;
    }
};

double light(double nx, double ny, double nz) { // from the upper left, in front
    return std::max(0.0, -0.45 * nx - 0.5 * ny + 0.74 * nz);
}

// An Earth with oceans, land and white clouds, lit from the upper left; dimmed below 1.
bool earth(const Sphere& s, int x, int y, std::uint32_t seed, BYTE& out, double daylight = 1) {
    double nx, ny, nz;
    if (!s.normal(x + 0.5, y + 0.5, nx, ny, nz)) {
        double rim = std::hypot(x + 0.5 - s.cx, (y + 0.5 - s.cy) * 1.2) / s.r - 1;
        if (rim > 0.08)
            return false;
        out = shade(ramp::ocean, 0.55 * (1 - rim / 0.08), x, y); // the thin air
        return true;
    }
    double l = light(nx, ny, nz) * daylight;
    double lon = std::atan2(nx, nz) * 1.3, lat = std::asin(ny) * 1.6;
    double land = fbm(lon * 1.6 + 3, lat * 1.6 + 5, seed, 5);
    double cloud = fbm(lon * 3 + 11, lat * 5, seed + 40, 4);
    if (cloud > 0.62)
        out = shade(ramp::smoke, 0.45 + 0.55 * l, x, y);
    else if (land > 0.54)
        out = shade(ramp::land, 0.15 + 0.7 * l * (1.2 - (land - 0.54) * 2), x, y);
    else
        out = shade(ramp::ocean, 0.12 + 0.75 * l + 0.15 * (1 - nz), x, y);
    return true;
}

// --- Scene 1: the cloud of war ------------------------------------------------------------

// The cloud closes round the Earth from its right as spread goes from 0 to 1; fires burn in
// it and on the Earth beneath.
bool war_cloud(const Sphere& earth, double spread, double edge, int x, int y, BYTE& out) {
    double dx = x + 0.5 - earth.cx, dy = (y + 0.5 - earth.cy) * 1.2;
    double de = std::hypot(dx, dy) / earth.r, a = std::abs(std::atan2(dy, dx));
    double n = fbm(x / 20.0, y / 16.0, 501, 5);
    double reach = smoothstep(spread * pi + 0.4, spread * pi - 0.4, a + (n - 0.5) * 2.5);
    double band = std::exp(-std::pow((de - 1.35) / 0.45, 2));
    double density =
        n * 0.8 + reach * (0.6 * band - (de < 1 ? 0.25 * (1 - de) : 0)) - 0.45 - 0.6 * (1 - edge);
    double fire = fbm(x / 8.0, y / 8.0, 777, 3);
    if (density < 0) {
        if (de < 1 && reach > 0.5 && fire > 0.7) { // the war on the ground
            out = shade(ramp::fire, 0.3 + (fire - 0.7) * 2, x, y);
            return true;
        }
        return false;
    }
    if (fire > 0.68 && density > 0.1 && y > 56) {
        out = shade(ramp::fire, (fire - 0.68) * 2.5 + 0.2, x, y);
        return true;
    }
    double lit = fbm(x / 20.0 - 0.15, y / 16.0 - 0.15, 501, 5) - n; // light from the upper left
    out = shade(ramp::smoke, 0.14 + 0.16 * smoothstep(0, 0.3, density) + lit * 0.9, x, y);
    return true;
}

// --- Scene 2: GERAR -------------------------------------------------------------------------

// The rebel computer's eye: a steel ring round a red lens.
bool gerar_eye(const Sphere& s, double wake, int x, int y, BYTE& out) {
    double d = std::hypot(x + 0.5 - s.cx, (y + 0.5 - s.cy) * 1.2) / s.r;
    if (d > 1.35)
        return false;
    if (d > 1) {
        double g = wake * 0.6 * (1.35 - d) / 0.35;
        if (g < 0.08)
            return false;
        out = shade(ramp::fire, g * 0.6, x, y);
    } else if (d > 0.62) {
        double a = std::atan2(y - s.cy, x - s.cx);
        double ribs = 0.5 + 0.5 * std::cos(a * 12);
        out = shade(ramp::metal, 0.1 + 0.25 * ribs * (1 - (d - 0.62) * 2), x, y);
    } else {
        double t = (0.25 + 0.55 * wake) * (1 - d * 0.8);
        if (d < 0.18 * (0.5 + wake))
            t = 0.6 + 0.35 * wake;
        out = shade(ramp::fire, t, x, y);
    }
    return true;
}

// Red circuit tracks over everything within reach of GERAR, on a grid of 6 pixels.
bool circuit(double reach, Point from, int x, int y, BYTE& out) {
    double d = std::hypot(x - from.x, (y - from.y) * 1.2);
    if (d > reach)
        return false;
    int cx = x / 6, cy = y / 6, px = x % 6, py = y % 6;
    std::uint32_t h = hash(cx, cy, 909);
    bool track = (py == 0 && h & 1) || (px == 0 && h & 2);
    bool node = px == 0 && py == 0 && (h & 12) == 12;
    if (!track && !node)
        return false;
    double edge = 1 - d / reach;
    out = shade(ramp::fire, node ? 0.8 : 0.35 + 0.3 * edge, x, y);
    return true;
}

// --- Scene 3: the psychic ---------------------------------------------------------------------

// A limb whose radius runs from ra at a to rb at b.
struct Limb {
    Point a, b;
    double ra, rb;
};

double limb_distance(const Limb& l, Point p) {
    double dx = l.b.x - l.a.x, dy = l.b.y - l.a.y, len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : clamp01(((p.x - l.a.x) * dx + (p.y - l.a.y) * dy) / len2);
    return std::hypot(p.x - l.a.x - t * dx, p.y - l.a.y - t * dy) - (l.ra + (l.rb - l.ra) * t);
}

// The figure in screen coordinates, a psychic in a long coat standing at x = 170 with the
// feet on row 166.
std::vector<Limb> figure(int frame) {
    std::vector<Limb> body = {
        {{170, 83}, {170, 85}, 6, 5.5},     // head
        {{170, 90}, {170, 95}, 2.5, 3},     // neck
        {{170, 101}, {170, 122}, 9.5, 6.5}, // chest to waist
        {{170, 124}, {170, 147}, 7, 11},    // the coat's skirt
        {{166, 145}, {164, 165}, 3.2, 2.6}, // legs
        {{174, 145}, {176, 165}, 3.2, 2.6}, //
    };
    Point ls{162, 100}, rs{178, 100};
    Point le, lh, re, rh;
    if (frame == 0) { // gathering: hands together before the chest
        le = {158, 115}, lh = {167, 112}, re = {182, 115}, rh = {173, 112};
    } else if (frame == 1) { // release: both arms thrust to the right
        le = {173, 105}, lh = {186, 105}, re = {184, 100}, rh = {189, 103};
    } else { // afterglow: arms raised wide
        le = {157, 90}, lh = {157, 77}, re = {183, 90}, rh = {183, 77};
    }
    body.push_back({ls, le, 3.4, 2.8});
    body.push_back({le, lh, 2.8, 2.4});
    body.push_back({rs, re, 3.4, 2.8});
    body.push_back({re, rh, 2.8, 2.4});
    return body;
}

double body_distance(const std::vector<Limb>& body, Point p) {
    double d = 1e9;
    for (const Limb& l : body)
        d = std::min(d, limb_distance(l, p));
    return d;
}

// The burst of frame 2, from the hands to the frame's right edge: an orb, rays and a beam.
double burst(Point p) {
    Point c{193, 104};
    double dx = p.x - c.x, dy = p.y - c.y, rho = std::hypot(dx, dy);
    double a = std::atan2(dy, dx);
    double rays = std::pow(std::max(0.0, std::cos(a * 7 + 0.6)), 6) * std::exp(-rho / 14);
    double orb = std::exp(-rho / 6);
    double beam = dx > 0 ? std::exp(-std::abs(dy) / 2.5) * 0.7 : 0;
    return std::max({orb, rays * 0.8, beam});
}

// Light fades out before the edges of a frame, so that no frame shows as a box; frame 2's
// burst runs out at its right edge, column 201.
double window(int frame, Point p) {
    double left = frame == 1 ? 148 : 145, right = frame == 0 ? 192 : frame == 1 ? 201 : 193;
    return smoothstep(left, left + 8, p.x) * (1 - smoothstep(right - 8, right + 1, p.x)) *
           smoothstep(40, 60, p.y) * (1 - smoothstep(158, 170, p.y));
}

// The glow of each frame, outside the body (0 to 1).
double glow(int frame, Point p, double body_d) {
    double aura_height = smoothstep(70, 100, p.y); // nothing bright under the story text
    double g;
    if (frame == 0) {
        double orb = std::exp(-std::hypot(p.x - 170, p.y - 110) / 4.5);
        g = std::max(orb, 0.35 * std::exp(-body_d / 3) * aura_height);
    } else if (frame == 1) {
        g = std::max(burst(p), 0.55 * std::exp(-body_d / 3.5) * aura_height);
    } else {
        // Frame 3 keeps the burst's afterglow towards its right edge, where the intro leaves
        // the last columns of frame 2 standing beside it.
        double after = burst(p) * window(1, p) * smoothstep(176, 192, p.x);
        double hands = std::max(std::exp(-std::hypot(p.x - 157, p.y - 75) / 4),
                                std::exp(-std::hypot(p.x - 183, p.y - 75) / 4));
        double aura = 0.7 * std::exp(-body_d / 4) * (0.3 + 0.7 * aura_height);
        return std::max(after, std::max(hands, aura) * window(2, p));
    }
    return g * window(frame, p);
}

BYTE psychic_frame(int frame, int x, int y) {
    Point p{x + 0.5, y + 0.5};
    std::vector<Limb> body = figure(frame);
    double d = body_distance(body, p);
    double g = glow(frame, p, std::max(d, 0.0));
    if (d < 0) {
        // a dark coat; the edge that faces the glow catches its light
        double rim = smoothstep(-2.0, 0.0, d) * g;
        if (rim > 0.25)
            return shade(ramp::psychic, 0.3 + rim * 0.6, x, y);
        return shade(ramp::metal, 0.06 + 0.14 * smoothstep(-6, 0, d) + 0.25 * g, x, y);
    }
    return g < 0.06 ? 0 : shade(ramp::psychic, g, x, y);
}

// --- Pictures ---------------------------------------------------------------------------------

using Painter = std::function<BYTE(int x, int y)>;

Canvas paint(int w, int h, const Painter& p) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.at(x, y) = p(x, y);
    return c;
}

// A sprite painted in the screen coordinates of where it is drawn.
Canvas sprite(int sx, int sy, int w, int h, const Painter& p) {
    return paint(w, h, [&](int x, int y) { return p(sx + x, sy + y); });
}

// The banner as the screen shows it, rows 60 to 123.
BYTE banner(const std::vector<Segment>& letters, int x, int row) {
    BYTE out;
    if (logo(letters, 10, 44, 4.5, x, row, out))
        return out;
    // the haze thins out towards the strip's top and bottom rows
    return space(x, row, 31, 0.45 * smoothstep(0, 14, row) * smoothstep(63, 49, row));
}

// "exd0.dat": the banner in rows 1 to 64, shifted one column as the intro cuts it out, and
// the three frames of scene 3 in rows 68 to 197.
Canvas sprite_sheet() {
    Canvas c(320, 200);
    std::vector<Segment> letters = word("TAVIRO", 27, 10, 36, 44, 10, 4.5);
    // Screen column 319 of banner row k is picture column 0 of row k + 2.
    const taviro::Cut& strip = taviro::banner_strip;
    for (int k = 0; k <= strip.y2 - strip.y1; ++k)
        for (int x = 0; x <= strip.x2 - strip.x1; ++x) {
            int pos = (strip.y1 + k) * 320 + strip.x1 + x;
            c.pixels[static_cast<std::size_t>(pos)] = banner(letters, strip.screen_x + x, k);
        }
    // Source column x1 + i of a frame is screen column screen_x + i, and column 320 is
    // column 0 of the next row.
    for (int f = 0; f < 3; ++f) {
        const taviro::Cut& frame = taviro::psychic_frames[f];
        for (int r = 0; r <= frame.y2 - frame.y1; ++r)
            for (int i = 0; i <= frame.x2 - frame.x1; ++i) {
                int pos = (frame.y1 + r) * 320 + frame.x1 + i;
                c.pixels[static_cast<std::size_t>(pos)] =
                    psychic_frame(f, frame.screen_x + i, frame.screen_y + r);
            }
    }
    return c;
}

Canvas title(const Font& font) {
    std::vector<Segment> letters = word("TAVIRO", 18, 28, 40, 54, 10, 5.5);
    Sphere planet{160, 345, 230};
    return paint(320, 200, [&](int x, int y) {
        BYTE out;
        if (lettering(font, U"타비로", 112, 98, 2, x, y))
            return shade(ramp::gold, (y - 98) / 32.0, x, y);
        if (logo(letters, 28, 54, 5.5, x, y, out))
            return out;
        if (earth(planet, x, y, 12, out))
            return out;
        return space(x, y, 5, 0.8);
    });
}

// The base of the psychic army on the credits picture: domes and towers, right of the text.
struct Dome {
    double cx, r;
};
constexpr Dome domes[] = {{150, 13}, {204, 22}, {258, 12}, {298, 17}};
struct Tower {
    int x, width, height;
};
constexpr Tower towers[] = {{177, 4, 42}, {231, 5, 56}, {279, 3, 34}};

// The building pixel at (x, y) above the ground, if any.
bool base_building(int x, int y, double ground, BYTE& out) {
    for (const Tower& t : towers)
        if (x >= t.x && x < t.x + t.width && y >= ground - t.height) {
            bool beacon = y < ground - t.height + 2;
            out = beacon ? shade(ramp::fire, 0.8, x, y)
                         : shade(ramp::night, 0.15 + 0.25 * (x - t.x) / t.width, x, y);
            return true;
        }
    for (const Dome& d : domes) {
        double dx = (x + 0.5 - d.cx) / d.r, dy = (ground + 2 - (y + 0.5)) * 1.2 / d.r;
        if (dy >= 0 && dx * dx + dy * dy <= 1) {
            bool window = static_cast<int>(y) % 5 == 2 && x % 4 == 1 && hash(x, y, 6) % 3 == 0;
            // lit by the moon from the upper right
            double lit = std::max(0.0, 0.6 * dx + 0.5 * dy);
            out =
                window ? shade(ramp::gold, 0.35, x, y) : shade(ramp::night, 0.2 + 0.6 * lit, x, y);
            return true;
        }
    }
    return false;
}

// The credits picture: a quiet sky down the left for the text, a moon over the base of the
// psychic army on the right.
Canvas credits() {
    Sphere moon{236, 74, 58};
    return paint(320, 200, [&](int x, int y) {
        double ground = 178 + 4 * std::sin(x / 23.0) + 2 * std::sin(x / 7.0);
        if (y >= ground)
            return shade(ramp::night, 0.05 + 0.08 * fbm(x / 12.0, y / 4.0, 3, 3), x, y);
        BYTE out;
        if (base_building(x, y, ground, out))
            return out;
        double nx, ny, nz;
        if (moon.normal(x + 0.5, y + 0.5, nx, ny, nz)) {
            double crater = fbm(nx * 4 + 2, ny * 4, 70, 4);
            return shade(ramp::metal, 0.08 + 0.8 * light(nx, ny, nz) * (0.7 + 0.5 * crater), x, y);
        }
        // the text column on the left stays calm: a dim sky with faint stars
        double calm = 1 - smoothstep(105, 170, x);
        double s = star(x, y, 9) * (1 - 0.6 * calm);
        double haze = std::pow(smoothstep(0.35, 0.85, fbm(x / 70.0, y / 45.0, 77, 5)), 1.5);
        double t = std::max({s, haze * 0.9 * (1 - calm), 0.04 + 0.05 * y / 200.0});
        return shade(ramp::space, t, x, y);
    });
}

// The world map of that time, with the base in the south marked.
Canvas world_map(const Font& font) {
    constexpr int w = 180, h = 120;
    Point base{122, 90};
    return paint(w, h, [&](int x, int y) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
            return shade(ramp::metal, 0.45, x, y);
        double dx = x - base.x, dy = y - base.y, r = std::hypot(dx, dy);
        if (std::abs(r - 7) < 0.8 || (std::abs(dx) < 0.6 && r < 11 && r > 3) ||
            (std::abs(dy) < 0.6 && r < 11 && r > 3))
            return shade(ramp::fire, 0.8, x, y);
        if (r < 2.5)
            return white;
        if (lettering(font, U"BASE", 132, 94, 1, x, y))
            return shade(ramp::gold, 0.3, x, y);
        if ((x % 30 == 0 || y % 30 == 0) && (x + y) % 2 == 0)
            return shade(ramp::ocean, 0.45, x, y);
        double lon = x / 28.0, lat = y / 24.0;
        double e = fbm(lon, lat, 1234, 5) - 0.08 * std::abs(y - 60) / 60.0;
        if (e > 0.5)
            return shade(ramp::land, std::min(0.6, 0.18 + (e - 0.5) * 2), x, y);
        return shade(ramp::ocean, 0.12 + 0.25 * e, x, y);
    });
}

// Scenes 1 and 2 are drawn at (85, 56): the Earth, and GERAR beside it in scene 2.
constexpr int scene_x = taviro::scene_frame_origin.x, scene_y = taviro::scene_frame_origin.y;
constexpr int scene_w = 200, scene_h = 140;
constexpr Sphere globe{scene_x + 80, scene_y + 96, 40};

// Scene 1, frame f: a peaceful Earth, then the cloud of war closing round it.
Canvas war_frame(int f) {
    return sprite(scene_x, scene_y, scene_w, scene_h, [&](int x, int y) {
        BYTE out;
        // the cloud thins out before the sprite's edges
        double edge =
            smoothstep(0, 30, std::min({x - scene_x, y - scene_y, scene_x + scene_w - 1 - x})) *
            smoothstep(0, 12, scene_y + scene_h - 1 - y);
        if (f > 0 && war_cloud(globe, f == 1 ? 0.4 : 1.05, edge, x, y, out))
            return out;
        if (earth(globe, x, y, 12, out, f == 2 ? 0.5 : 1))
            return out;
        return space(x, y, 3, 0);
    });
}

// Scene 2, frame f: GERAR wakes and its circuits overrun the Earth.
Canvas gerar_frame(const Font& font, int f) {
    constexpr Sphere eye{scene_x + 160, scene_y + 90, 24};
    return sprite(scene_x, scene_y, scene_w, scene_h, [&](int x, int y) {
        BYTE out;
        if (gerar_eye(eye, f / 2.0, x, y, out))
            return out;
        if (f > 0 &&
            lettering(font, U"GERAR", static_cast<int>(eye.cx) - 20, scene_y + 116, 1, x, y))
            return shade(ramp::fire, 0.3 + 0.2 * f, x, y);
        double nx, ny, nz;
        bool on_earth = globe.normal(x + 0.5, y + 0.5, nx, ny, nz);
        if (f > 0 && on_earth &&
            circuit(f == 1 ? 40 : 120, {globe.cx + 30, globe.cy - 10}, x, y, out))
            return out;
        if (on_earth && f == 2) // what the circuits leave of the Earth glows a dull red
            return shade(ramp::fire, 0.08 + 0.1 * light(nx, ny, nz), x, y);
        if (earth(globe, x, y, 12, out))
            return out;
        return space(x, y, 3, 0);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: artgen UNIFONT_HEX OUTPUT_DIR\n");
        return 2;
    }
    Font font = unifont::load(argv[1], 0x20, 0xD7A3);
    std::string dir = std::string(argv[2]) + "/";

    write_pcx(dir + taviro::exd0, sprite_sheet());
    write_pcx(dir + taviro::title_picture, title(font));
    write_pcx(dir + taviro::exd3, credits());
    for (int f = 0; f < 3; ++f) {
        write_pcx(dir + taviro::scene1_frames[f], war_frame(f));
        write_pcx(dir + taviro::scene2_frames[f], gerar_frame(font, f));
    }
    write_pcx(dir + taviro::world_map, world_map(font));
    return 0;
}
