/*
 * Encodes a screen as a palette PNG through libpng. The overload given only a path takes a fresh
 * copy of the screen and refuses every mode but 13h, then hands on to the one that opens a
 * WholeFile, which passes the descriptor to the one that runs the encoder. The file is put in
 * place only after encoding, flushing and closing have succeeded. Errors travel back as text, from
 * libpng through Failure and from the system through errno.
 */
#include "shown_screen_png.h"

#include "whole_file.h"

#include <png.h>

#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace displays {

using namespace pc;
namespace {

struct Failure {
    char message[256] = "";
};

// Keeps the message, cut to 255 characters if longer, then jumps back to the setjmp in encode:
// libpng requires that an error handler never returns.
void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: libpng leaves it by longjmp on an error.
bool encode(FILE* file, const ShownScreen& screen, Failure* failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    // Zero on the first pass; a libpng error further down lands here again with 1, and png and
    // info, unchanged since the setjmp, can still be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // A failed write says more than libpng's own "Write Error".
        if (std::ferror(file))
            std::snprintf(failure->message, sizeof failure->message, "%s", std::strerror(errno));
        return false;
    }
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        std::uint32_t c = screen.colours[i];
        palette[i] = {red(c), green(c), blue(c)};
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screen_width, screen_height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    // Row filters seldom help indices, whose neighbouring values say nothing of each other.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < screen_height; ++y)
        png_write_row(png, screen.pixels.data() + y * screen_width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_screen_png(int fd, const ShownScreen& screen, std::string* reason) {
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        *reason = std::strerror(errno);
        // fdopen takes over fd only when it succeeds, so here it is closed by hand, after errno
        // has been read.
        close(fd);
        return false;
    }
    Failure failure;
    bool written = encode(file, screen, &failure);
    if (written && std::fflush(file) != 0) {
        std::snprintf(failure.message, sizeof failure.message, "%s", std::strerror(errno));
        written = false;
    }
    // fclose stands first in the condition so that it runs even after a failure; its own error is
    // reported only if nothing failed before.
    if (std::fclose(file) != 0 && written) {
        std::snprintf(failure.message, sizeof failure.message, "%s", std::strerror(errno));
        written = false;
    }
    if (!written)
        *reason = failure.message;
    return written;
}

bool write_screen_png(const std::string& path, const ShownScreen& screen, std::string* error) {
    // An unfinished file goes with `file`; a device written in place stays.
    WholeFile file;
    int fd = file.open(path);
    std::string reason;
    bool written = fd >= 0 && write_screen_png(fd, screen, &reason);
    // replace is reached only once the file is complete and closed. When the writing itself
    // failed, reason already holds the cause.
    if (fd < 0 || (written && !file.replace())) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written)
        *error = "cannot write " + path + ": " + reason;
    return written;
}

bool write_screen_png(const std::string& path, std::string* error) {
    ShownScreen screen;
    screen.update();
    std::string reason;
    // Text mode shows nothing of video memory: its picture would be all black.
    bool graphics = screen.mode == 0x13;
    if (!graphics)
        reason = "cannot write " + path +
                 ": the screen is in text mode; setvmode(0x13) enters the graphics mode";
    // The overload called writes its message without a null check, while error may be null here,
    // hence the local reason.
    bool written = graphics && write_screen_png(path, screen, &reason);
    if (!written && error)
        *error = reason;
    return written;
}

} // namespace displays
