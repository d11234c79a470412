// taviro-record: plays the intro on the headless display, pressing a key by itself at each
// wait, and writes what a viewer would have seen: the screen at each wait as a PNG and, when
// asked, the whole run as an animated GIF.

#include "clock.h"
#include "headless.h"
#include "pc.h"
#include "taviro.h"
#include "vga.h"

#include <gif_lib.h>
#include <png.h>

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: taviro-record [--out DIR] [--gif FILE] [--hold FRAMES] [--help]\n"
    "Plays the intro from the data files in the current directory, pressing a key at each\n"
    "wait, and writes what was seen.\n"
    "  --out DIR      the screen at each key wait, as DIR/wait-01.png, ... (default capture)\n"
    "  --gif FILE     the whole run as an animated GIF\n"
    "  --hold FRAMES  display frames that pass before each key is pressed (default 105)\n";

using Rgb = std::vector<pc::BYTE>; // 320 x 200 x 3

Rgb to_rgb(const pc::BYTE* pixels, const pc::BYTE* dac) {
    Rgb rgb(pc::frame_buffer_size * 3);
    pc::frame_to_rgb(pixels, dac, rgb.data());
    return rgb;
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "taviro-record: %s\n", message.c_str());
    std::_Exit(1);
}

void write_png(const std::string& name, const Rgb& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pc::screen_width;
    image.height = pc::screen_height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, name.c_str(), 0, rgb.data(), 0, nullptr))
        fail("cannot write " + name + ": " + image.message);
}

// Every displayed frame; a frame that looks like the one before it only lengthens that one.
// Delays are whole hundredths, rounded from the exact time since the clock started, so that
// they add up to the run's real time.
class GifRecording {
  public:
    explicit GifRecording(const std::string& name) : name_(name) {
        // Opened here rather than by giflib, which would make the file private to its owner.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0)
            fail("cannot write " + name + ": " + std::strerror(errno));
        int error = 0;
        gif_ = EGifOpenFileHandle(fd, &error);
        if (!gif_)
            fail("cannot write " + name + ": " + GifErrorString(error));
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, pc::screen_width, pc::screen_height, 8, 0, nullptr) ==
            GIF_ERROR)
            fail_write();
    }

    void frame(const pc::headless::Frame& f) {
        Rgb rgb = to_rgb(f.pixels, f.dac);
        std::int64_t start = pc::frame_boundary(f.number);
        if (frames_ && rgb == shown_rgb_)
            return;
        if (frames_)
            put(start);
        shown_rgb_ = std::move(rgb);
        std::memcpy(shown_pixels_, f.pixels, sizeof shown_pixels_);
        std::memcpy(shown_dac_, f.dac, sizeof shown_dac_);
        shown_end_ = pc::frame_boundary(f.number + 1);
        ++frames_;
    }

    // The last frame stays up at least for its own display period.
    void finish(std::int64_t end) {
        if (frames_)
            put(std::max(end, shown_end_));
        int error = 0;
        if (EGifCloseFile(gif_, &error) == GIF_ERROR)
            fail("cannot write " + name_ + ": " + GifErrorString(error));
    }

    long frames() const { return frames_; }
    double seconds() const { return written_cs_ / 100.0; }

  private:
    void put(std::int64_t end) {
        std::int64_t until_cs = std::llround(static_cast<double>(end) / 1e7);
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.DelayTime = static_cast<int>(until_cs - written_cs_);
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        written_cs_ = until_cs;
        GifByteType extension[4];
        std::size_t length = EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
            GIF_ERROR)
            fail_write();

        GifColorType colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {pc::dac_to_8bit(shown_dac_[i * 3]),
                          pc::dac_to_8bit(shown_dac_[i * 3 + 1]),
                          pc::dac_to_8bit(shown_dac_[i * 3 + 2])};
        std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
            GifMakeMapObject(256, colours), GifFreeMapObject);
        if (EGifPutImageDesc(gif_, 0, 0, pc::screen_width, pc::screen_height, false, map.get()) ==
            GIF_ERROR)
            fail_write();
        for (int y = 0; y < pc::screen_height; ++y)
            if (EGifPutLine(gif_, shown_pixels_ + y * pc::screen_width, pc::screen_width) ==
                GIF_ERROR)
                fail_write();
    }

    [[noreturn]] void fail_write() {
        fail("cannot write " + name_ + ": " + GifErrorString(gif_->Error));
    }

    std::string name_;
    GifFileType* gif_ = nullptr;
    long frames_ = 0;
    Rgb shown_rgb_;
    pc::BYTE shown_pixels_[pc::frame_buffer_size];
    pc::BYTE shown_dac_[768];
    std::int64_t shown_end_ = 0;
    std::int64_t written_cs_ = 0;
};

struct Recorder {
    std::string out = "capture";
    std::string gif_name;
    long hold = 105;
    int waits = 0;
    std::unique_ptr<GifRecording> gif;
};

Recorder recorder;

// Also on the intro's own error exits, which end the program from inside the library.
void finish() {
    if (recorder.gif) {
        recorder.gif->finish(pc::headless::now_ns());
        std::fprintf(stderr, "taviro-record: %s: %ld frames, %.2f s\n", recorder.gif_name.c_str(),
                     recorder.gif->frames(), recorder.gif->seconds());
    }
    std::fprintf(stderr, "taviro-record: %d key waits, %.2f s\n", recorder.waits,
                 static_cast<double>(pc::headless::now_ns()) / 1e9);
}

[[noreturn]] void bad_usage() {
    std::fputs(usage, stderr);
    std::exit(2);
}

void parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (i + 1 == argc)
            bad_usage();
        std::string value = argv[++i];
        if (option == "--out") {
            recorder.out = value;
        } else if (option == "--gif") {
            recorder.gif_name = value;
        } else if (option == "--hold") {
            char* end = nullptr;
            recorder.hold = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || recorder.hold < 0 || recorder.hold > 1'000'000)
                bad_usage();
        } else {
            bad_usage();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    parse(argc, argv);
    std::error_code error;
    std::filesystem::create_directories(recorder.out, error);
    if (error)
        fail("cannot make " + recorder.out + ": " + error.message());
    if (!recorder.gif_name.empty()) {
        recorder.gif = std::make_unique<GifRecording>(recorder.gif_name);
        pc::headless::on_frame([](const pc::headless::Frame& f) { recorder.gif->frame(f); });
    }
    // The screen a viewer sees for the whole wait: memory and DAC as they are when it begins.
    pc::headless::on_key_wait([] {
        char name[32];
        std::snprintf(name, sizeof name, "/wait-%02d.png", ++recorder.waits);
        write_png(recorder.out + name, to_rgb(pc::frame_buffer(), pc::dac_registers()));
        return pc::headless::KeyPress{recorder.hold, {13}};
    });
    std::atexit(finish);
    return taviro::main();
}
