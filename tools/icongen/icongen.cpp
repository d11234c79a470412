// icongen: the program's icon, the T of TAVIRO cut out of the title picture with its outline
// and glow, the starry sky around it made transparent, and written as a PNG of each size a
// desktop asks for, and as a header for the window's own icon.
//
// usage: icongen DATA_DIR OUT_DIR SIZE...

#include "layout.h"
#include "pc.h"
#include "shown_screen.h"
#include "vga256.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The part of the title picture that holds the T, from which it is cut.
constexpr int crop_x = 0, crop_y = 0, crop_w = 110, crop_h = 140;
constexpr int window_icon_size = 64;

// A pixel of the T's grey metal is found from one inside its bar (crop coordinates); how far
// its outline (1 pixel) and glow reach beyond the metal, in picture pixels.
constexpr int seed_x = 38, seed_y = 33;
constexpr double outline_reach = 1.5, glow_reach = 4.5;

using Rgba = std::vector<double>; // 4 values a pixel, the colour premultiplied by its alpha

// Each icon pixel the average of the picture area it covers, partly covered pixels by their
// share, so that small sizes stay smooth and large ones sharp.
Rgba resample(const Rgba& source, int sw, int sh, int size) {
    Rgba out(static_cast<std::size_t>(size) * size * 4);
    auto span = [](int t, int s, int target, auto&& visit) {
        double begin = static_cast<double>(t) * s / target, end = (t + 1.0) * s / target;
        for (int i = static_cast<int>(begin); i < end && i < s; ++i)
            visit(i, std::min<double>(end, i + 1) - std::max<double>(begin, i));
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {}, area = 0;
            span(y, sh, size, [&](int sy, double wy) {
                span(x, sw, size, [&](int sx, double wx) {
                    for (int c = 0; c < 4; ++c)
                        sum[c] += source[(sy * sw + sx) * 4 + c] * wx * wy;
                    area += wx * wy;
                });
            });
            for (int c = 0; c < 4; ++c)
                out[(y * size + x) * 4 + c] = sum[c] / area;
        }
    return out;
}

// The T's bounds, squared as a monitor shows them (its pixels 1.2 times as tall as wide) and
// centred, transparent beyond the picture; w and h receive the size.
Rgba square_around(const Rgba& cut, int& w, int& h) {
    int left = crop_w, right = -1, top = crop_h, bottom = -1;
    for (int y = 0; y < crop_h; ++y)
        for (int x = 0; x < crop_w; ++x)
            if (cut[(y * crop_w + x) * 4 + 3] > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    h = std::max(bottom - top + 1, static_cast<int>(std::ceil((right - left + 1) / 1.2)));
    w = static_cast<int>(std::lround(h * 1.2));
    int x0 = (left + right + 1 - w) / 2, y0 = (top + bottom + 1 - h) / 2;
    Rgba out(static_cast<std::size_t>(w) * h * 4, 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = x0 + x, sy = y0 + y;
            if (sx >= 0 && sy >= 0 && sx < crop_w && sy < crop_h)
                for (int c = 0; c < 4; ++c)
                    out[(y * w + x) * 4 + c] = cut[(sy * crop_w + sx) * 4 + c];
        }
    return out;
}

// Straight (not premultiplied) RGBA bytes.
std::vector<png_byte> to_bytes(const Rgba& rgba) {
    std::vector<png_byte> bytes;
    auto byte = [](double v) { return static_cast<png_byte>(std::clamp(v + 0.5, 0.0, 255.0)); };
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        double alpha = rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            bytes.push_back(byte(alpha > 0 ? rgba[i + c] / alpha : 0));
        bytes.push_back(byte(alpha * 255));
    }
    return bytes;
}

bool metal(std::uint32_t c) {
    int r = displays::red(c), g = displays::green(c), b = displays::blue(c);
    return std::max({r, g, b}) - std::min({r, g, b}) < 48 && r + g + b > 3 * 35;
}

// The T alone: its metal is the grey area around the seed; the outline beside it is opaque,
// and the glow beyond keeps as much of its purple light as it has (the sky, none); everything
// farther off is transparent.
Rgba cut_out(const std::vector<std::uint32_t>& crop) {
    std::vector<bool> inside(crop.size());
    std::vector<int> todo = {seed_y * crop_w + seed_x};
    while (!todo.empty()) {
        int i = todo.back();
        todo.pop_back();
        if (inside[i] || !metal(crop[i]))
            continue;
        inside[i] = true;
        int x = i % crop_w, y = i / crop_w;
        if (x > 0)
            todo.push_back(i - 1);
        if (x + 1 < crop_w)
            todo.push_back(i + 1);
        if (y > 0)
            todo.push_back(i - crop_w);
        if (y + 1 < crop_h)
            todo.push_back(i + crop_w);
    }
    Rgba out;
    int reach = static_cast<int>(glow_reach);
    for (int y = 0; y < crop_h; ++y)
        for (int x = 0; x < crop_w; ++x) {
            double distance = glow_reach + 1;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < crop_w && sy < crop_h &&
                        inside[sy * crop_w + sx])
                        distance = std::min(distance, std::hypot(dx, dy));
                }
            std::uint32_t c = crop[y * crop_w + x];
            // The glow's purple: red and blue over green. Grey and the sky's dark have none.
            double light =
                std::max(0, std::min(displays::red(c), displays::blue(c)) - displays::green(c)) /
                255.0;
            double alpha = distance <= outline_reach ? 1.0
                           : distance <= glow_reach  ? std::min(1.0, light * 2.5)
                                                     : 0.0;
            for (BYTE channel : {displays::red(c), displays::green(c), displays::blue(c)})
                out.push_back(channel * alpha);
            out.push_back(alpha);
        }
    return out;
}

bool write_png(const std::filesystem::path& path, const std::vector<png_byte>& rgb, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        return true;
    std::fprintf(stderr, "icongen: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
}

// A Windows icon: a directory of the sizes, each image a whole PNG file, as Windows reads them
// since Vista. Sizes past 256 do not fit its byte of width and are left out.
bool write_ico(const std::filesystem::path& path, const std::vector<std::filesystem::path>& pngs,
               const std::vector<int>& sizes) {
    std::vector<std::string> images;
    std::vector<int> kept;
    for (std::size_t i = 0; i < pngs.size(); ++i)
        if (sizes[i] <= 256) {
            std::ifstream in(pngs[i], std::ios::binary);
            images.emplace_back(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
            kept.push_back(sizes[i]);
        }
    std::string ico;
    auto put = [&ico](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            ico.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(0, 2), put(1, 2), put(static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        put(kept[i] & 0xFF, 1), put(kept[i] & 0xFF, 1), put(0, 2), put(1, 2), put(32, 2);
        put(static_cast<std::uint32_t>(images[i].size()), 4), put(offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images)
        ico += image;
    std::ofstream out(path, std::ios::binary);
    out << ico;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: icongen DATA_DIR OUT_DIR SIZE...\n", stderr);
        return 2;
    }
    std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::filesystem::current_path(argv[1]);
    BYTE* picture = nullptr;
    readpcxfilebuf(taviro::title_picture, &picture);
    std::uint32_t colours[256];
    displays::dac_colours(pc::dac_registers(), colours);
    std::vector<std::uint32_t> shown;
    for (int y = crop_y; y < crop_y + crop_h; ++y)
        for (int x = crop_x; x < crop_x + crop_w; ++x)
            shown.push_back(colours[picture[y * pc::screen_width + x]]);
    pc::farfree(picture);
    int icon_w = 0, icon_h = 0;
    Rgba t = square_around(cut_out(shown), icon_w, icon_h);

    std::vector<std::filesystem::path> pngs;
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        std::filesystem::path dir =
            out / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(dir);
        if (!write_png(dir / "taviro.png", to_bytes(resample(t, icon_w, icon_h, size)), size))
            return 1;
        pngs.push_back(dir / "taviro.png");
        sizes.push_back(size);
    }
    if (!write_ico(out / "taviro.ico", pngs, sizes))
        return 1;
    std::vector<png_byte> icon = to_bytes(resample(t, icon_w, icon_h, window_icon_size));
    std::ofstream header(out / "taviro_icon.h");
    header << "// Written by icongen: the window's icon, " << window_icon_size << " x "
           << window_icon_size << " pixels of 0xAARRGGBB.\n#pragma once\n#include <cstdint>\n"
           << "constexpr int taviro_icon_size = " << window_icon_size << ";\n"
           << "constexpr std::uint32_t taviro_icon[] = {\n";
    for (std::size_t i = 0; i < icon.size(); i += 4)
        header << "0x" << std::hex
               << (static_cast<std::uint32_t>(icon[i + 3]) << 24 | icon[i] << 16 |
                   icon[i + 1] << 8 | icon[i + 2])
               << (i / 4 % 8 == 7 ? ",\n" : ", ");
    header << "};\n";
    return header ? 0 : 1;
}
