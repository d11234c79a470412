// PCX files built byte by byte, for the build's pictures (artgen) and for the tests: a whole
// picture as a paint program writes it, or its pieces, for files a reader must refuse or cut
// short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcx_writer {

using Bytes = std::vector<std::uint8_t>;

// The 128-byte header of 8-bit pixels: ZSoft, version 3.0 (a 256-colour palette at the end),
// run-length coded, made on a 320 x 200 screen, a colour palette.
inline Bytes header(std::uint16_t xmax, std::uint16_t ymax, std::uint16_t bytes_per_line,
                    std::uint8_t planes = 1) {
    Bytes h(128, 0);
    auto word = [&h](int at, std::uint16_t v) {
        h[at] = static_cast<std::uint8_t>(v & 0xFF);
        h[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8;
    word(8, xmax);
    word(10, ymax);
    word(12, 320);
    word(14, 200);
    h[65] = planes;
    word(66, bytes_per_line);
    word(68, 1);
    return h;
}

// Every byte on its own: literally where the code allows it, else as a run of one.
inline Bytes coded_bytes(const Bytes& row) {
    Bytes out;
    for (std::uint8_t b : row) {
        if ((b & 0xC0) == 0xC0)
            out.push_back(0xC1);
        out.push_back(b);
    }
    return out;
}

// Each run of equal bytes, up to 63, as one code; a single byte literally where it can be.
inline Bytes coded_runs(const Bytes& row) {
    Bytes out;
    for (std::size_t i = 0; i < row.size();) {
        std::size_t n = 1;
        while (i + n < row.size() && n < 63 && row[i + n] == row[i])
            ++n;
        if (n > 1 || row[i] >= 0xC0)
            out.push_back(static_cast<std::uint8_t>(0xC0 | n));
        out.push_back(row[i]);
        i += n;
    }
    return out;
}

// The marker byte and 256 triples of 8-bit intensities.
inline Bytes palette_block(const Bytes& rgb, std::uint8_t marker = 12) {
    Bytes out{marker};
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
}

// A whole picture of width x height pixels, row by row, with its palette: each row padded with
// zeros to an even length, as the format has it, and coded in runs.
inline Bytes picture(int width, int height, const Bytes& pixels, const Bytes& rgb) {
    const int bytes_per_line = (width + 1) & ~1;
    Bytes file =
        header(static_cast<std::uint16_t>(width - 1), static_cast<std::uint16_t>(height - 1),
               static_cast<std::uint16_t>(bytes_per_line));
    for (int y = 0; y < height; ++y) {
        auto first = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        Bytes row(first, first + width);
        row.resize(static_cast<std::size_t>(bytes_per_line), 0);
        Bytes coded = coded_runs(row);
        file.insert(file.end(), coded.begin(), coded.end());
    }
    Bytes palette = palette_block(rgb);
    file.insert(file.end(), palette.begin(), palette.end());
    return file;
}

} // namespace pcx_writer
