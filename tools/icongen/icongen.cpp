// icongen: the program's icon, cut from the title picture (the T of TAVIRO in its glow) and
// written as a PNG of each size a desktop asks for, and as a header for the window's own icon.
//
// usage: icongen DATA_DIR OUT_DIR SIZE...

#include "layout.h"
#include "pc.h"
#include "shown_screen.h"
#include "vga256.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The part of the title picture shown, square on a monitor (its pixels 1.2 times as tall as
// wide).
constexpr int crop_x = 0, crop_y = 22, crop_w = 76, crop_h = 63;
constexpr int window_icon_size = 64;

using Rgb = std::vector<double>; // 3 values a pixel

// Each icon pixel the average of the picture area it covers, partly covered pixels by their
// share, so that small sizes stay smooth and large ones sharp.
Rgb resample(const Rgb& source, int sw, int sh, int size) {
    Rgb out(static_cast<std::size_t>(size) * size * 3);
    auto span = [](int t, int s, int target, auto&& visit) {
        double begin = static_cast<double>(t) * s / target, end = (t + 1.0) * s / target;
        for (int i = static_cast<int>(begin); i < end && i < s; ++i)
            visit(i, std::min<double>(end, i + 1) - std::max<double>(begin, i));
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[3] = {}, area = 0;
            span(y, sh, size, [&](int sy, double wy) {
                span(x, sw, size, [&](int sx, double wx) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += source[(sy * sw + sx) * 3 + c] * wx * wy;
                    area += wx * wy;
                });
            });
            for (int c = 0; c < 3; ++c)
                out[(y * size + x) * 3 + c] = sum[c] / area;
        }
    return out;
}

std::vector<png_byte> to_bytes(const Rgb& rgb) {
    std::vector<png_byte> bytes;
    for (double v : rgb)
        bytes.push_back(static_cast<png_byte>(std::min(255.0, v + 0.5)));
    return bytes;
}

bool write_png(const std::filesystem::path& path, const std::vector<png_byte>& rgb, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        return true;
    std::fprintf(stderr, "icongen: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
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
    pc::dac_colours(pc::dac_registers(), colours);
    Rgb crop;
    for (int y = crop_y; y < crop_y + crop_h; ++y)
        for (int x = crop_x; x < crop_x + crop_w; ++x) {
            std::uint32_t c = colours[picture[y * pc::screen_width + x]];
            for (BYTE channel : {pc::red(c), pc::green(c), pc::blue(c)})
                crop.push_back(channel);
        }
    pc::farfree(picture);

    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        std::filesystem::path dir =
            out / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(dir);
        if (!write_png(dir / "taviro.png", to_bytes(resample(crop, crop_w, crop_h, size)), size))
            return 1;
    }
    std::vector<png_byte> icon = to_bytes(resample(crop, crop_w, crop_h, window_icon_size));
    std::ofstream header(out / "taviro_icon.h");
    header << "// Written by icongen: the window's icon, " << window_icon_size << " x "
           << window_icon_size << " pixels of 0xAARRGGBB.\n#pragma once\n#include <cstdint>\n"
           << "constexpr int taviro_icon_size = " << window_icon_size << ";\n"
           << "constexpr std::uint32_t taviro_icon[] = {\n";
    for (std::size_t i = 0; i < icon.size(); i += 3)
        header << "0x" << std::hex << (0xFF000000u | icon[i] << 16 | icon[i + 1] << 8 | icon[i + 2])
               << (i / 3 % 8 == 7 ? ",\n" : ", ");
    header << "};\n";
    return header ? 0 : 1;
}
