/*
 * write_screen_png opens the file and hands it to write_png, which encodes through libpng; a
 * Writer carries the handles and the error text between them. A libpng failure stores its text
 * there and jumps back into write_png, which returns false. Success is reported only once the file
 * has also closed without error.
 */
#include "screenshot.h"

#include "vga.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

// Lives in the caller of write_png, outside the frame that longjmp returns to, so its contents
// survive the jump and its destructor still runs.
struct Writer {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message;

    ~Writer() {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
    }
};

// libpng requires that this does not return; the text is copied before the jump.
void on_png_error(png_structp png, png_const_charp message) {
    static_cast<Writer*>(png_get_error_ptr(png))->message = message;
    std::longjmp(png_jmpbuf(png), 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Everything that can fail once the file is open; libpng reports its failures by longjmp, so
// nothing here owns anything that needs destroying.
bool write_png(Writer& w, const BYTE* pixels, const BYTE* dac) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_png_error, on_png_warning);
    if (!w.png || !(w.info = png_create_info_struct(w.png))) {
        w.message = "out of memory";
        return false;
    }
    // Set before the first call that reports failure by jumping; a jump arrives here with 1, the
    // message already stored.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, screen_width, screen_height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    // Full intensity 63 becomes 252 | 3 = 255, so white stays pure white.
    for (int i = 0; i < 256; ++i)
        palette[i] = {dac_to_8bit(dac[i * 3]), dac_to_8bit(dac[i * 3 + 1]),
                      dac_to_8bit(dac[i * 3 + 2])};
    png_set_PLTE(w.png, w.info, palette, 256);
    png_write_info(w.png, w.info);
    for (int y = 0; y < screen_height; ++y)
        png_write_row(w.png, pixels + y * screen_width);
    png_write_end(w.png, nullptr);
    // Output is buffered, so a full disk may show only at the flush.
    if (std::fflush(w.file) != 0 || std::ferror(w.file)) {
        w.message = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool write_screen_png(const std::string& path, const BYTE* pixels, const BYTE* dac,
                      std::string* error) {
    bool written = false;
    std::string message;
    {
        Writer w;
        w.file = std::fopen(path.c_str(), "wb");
        // Returns before the removal below, so a file that could not be opened is left alone.
        if (!w.file) {
            if (error)
                *error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        written = write_png(w, pixels, dac);
        // Closing can fail too, but an earlier failure keeps its own message.
        if (std::fclose(w.file) != 0 && written) {
            written = false;
            w.message = std::strerror(errno);
        }
        // The stream is gone even if fclose failed; null stops the destructor from closing it
        // twice.
        w.file = nullptr;
        message = w.message;
    }
    if (!written) {
        std::remove(path.c_str());
        if (error)
            *error = "cannot write " + path + ": " + message;
    }
    return written;
}

} // namespace pc
