#include "gif_recording.h"

#include "clock.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace record {
namespace {

// Viewers play a delay under 2 hundredths as about 10, so frames start on a grid of 2.
constexpr std::int64_t slot_cs = 2;
constexpr std::int64_t ns_per_cs = 10'000'000;

} // namespace

GifRecording::GifRecording(const std::string& path) : Recording(path) {
    try {
        open_file();
    } catch (...) {
        abandon();
        throw;
    }
}

void GifRecording::open_file() {
    // Opened here rather than by giflib, which would make the file private to its owner.
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        fail(std::strerror(errno));
    made_file();
    int error = 0;
    gif_ = EGifOpenFileHandle(fd, &error);
    if (!gif_) {
        close(fd);
        fail(GifErrorString(error));
    }
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, pc::screen_width, pc::screen_height, 8, 0, nullptr) == GIF_ERROR)
        fail(GifErrorString(gif_->Error));
}

GifRecording::~GifRecording() {
    abandon();
}

// Each GIF frame shows the display frame delivered last by its start; the first display
// frame stands for the time since the clock started.
void GifRecording::frame(const pc::headless::Frame& f) {
    std::int64_t next_frame_ns = pc::frame_boundary(f.number + 1);
    if (next_slot_cs_ * ns_per_cs >= next_frame_ns)
        return;
    std::int64_t slot = next_slot_cs_;
    while (next_slot_cs_ * ns_per_cs < next_frame_ns)
        next_slot_cs_ += slot_cs;
    if (!look_->take(f.pixels, f.dac))
        return;
    if (frames_)
        put(slot);
    std::copy_n(f.pixels, shown_pixels_.size(), shown_pixels_.begin());
    std::copy_n(f.dac, shown_dac_.size(), shown_dac_.begin());
    shown_since_cs_ = slot;
    ++frames_;
}

void GifRecording::finish(std::int64_t end_ns) {
    if (!gif_)
        return;
    if (!frames_) {
        abandon();
        return;
    }
    put(std::max<std::int64_t>(std::llround(static_cast<double>(end_ns) / ns_per_cs),
                               shown_since_cs_ + slot_cs));
    int error = 0;
    int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed == GIF_ERROR)
        fail(GifErrorString(error));
    kept_file();
}

void GifRecording::abandon() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
        gif_ = nullptr;
    }
    remove_file();
}

// Writes the frame shown since shown_since_cs_, lasting until until_cs.
void GifRecording::put(std::int64_t until_cs) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = static_cast<int>(until_cs - shown_since_cs_);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    seconds_ = static_cast<double>(until_cs) / 100;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
        GIF_ERROR)
        fail(GifErrorString(gif_->Error));

    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {pc::dac_to_8bit(shown_dac_[i * 3]), pc::dac_to_8bit(shown_dac_[i * 3 + 1]),
                      pc::dac_to_8bit(shown_dac_[i * 3 + 2])};
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, colours),
                                                                   GifFreeMapObject);
    if (EGifPutImageDesc(gif_, 0, 0, pc::screen_width, pc::screen_height, false, map.get()) ==
        GIF_ERROR)
        fail(GifErrorString(gif_->Error));
    for (int y = 0; y < pc::screen_height; ++y)
        if (EGifPutLine(gif_, shown_pixels_.data() + y * pc::screen_width, pc::screen_width) ==
            GIF_ERROR)
            fail(GifErrorString(gif_->Error));
}

} // namespace record
