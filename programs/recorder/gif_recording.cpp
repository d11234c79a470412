#include "gif_recording.h"

#include "clock.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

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
    int fd = create_file();
    out_ = fdopen(fd, "wb");
    if (!out_) {
        int error = errno;
        close(fd);
        fail(std::strerror(error));
    }
    int error = 0;
    gif_ = EGifOpen(this, output, &error);
    if (!gif_)
        fail(GifErrorString(error));
    EGifSetGifVersion(gif_, true);
    check(EGifPutScreenDesc(gif_, pc::screen_width, pc::screen_height, 8, 0, nullptr));
}

GifRecording::~GifRecording() {
    abandon();
}

// Each GIF frame shows the display frame delivered last by its start; the first display
// frame stands for the time since the clock started.
void GifRecording::frame(std::int64_t number, const pc::ShownScreen& screen) {
    std::int64_t next_frame_ns = pc::frame_boundary(number + 1);
    if (next_slot_cs_ * ns_per_cs >= next_frame_ns)
        return;
    std::int64_t slot = next_slot_cs_;
    while (next_slot_cs_ * ns_per_cs < next_frame_ns)
        next_slot_cs_ += slot_cs;
    if (frames_ && screen.appearance == appearance_)
        return;
    if (frames_)
        put(slot);
    begin(screen);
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
    // giflib does not say when the trailer could not be written.
    if (closed == GIF_ERROR || write_error_)
        fail(write_error_ ? std::strerror(write_error_) : GifErrorString(error));
    if (std::fclose(std::exchange(out_, nullptr)) != 0)
        fail(std::strerror(errno));
    keep_file();
}

void GifRecording::abandon() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
        gif_ = nullptr;
    }
    if (out_)
        std::fclose(std::exchange(out_, nullptr));
    remove_file();
}

// giflib's writes, which must not throw: a failure is kept for check().
int GifRecording::output(GifFileType* gif, const unsigned char* bytes, int length) {
    auto* self = static_cast<GifRecording*>(gif->UserData);
    if (self->holding_) {
        self->pending_.insert(self->pending_.end(), bytes, bytes + length);
        return length;
    }
    if (std::fwrite(bytes, 1, static_cast<std::size_t>(length), self->out_) ==
        static_cast<std::size_t>(length))
        return length;
    self->write_error_ = errno;
    return 0;
}

// Encodes the screen as the frame that follows, held back until put().
void GifRecording::begin(const pc::ShownScreen& screen) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        std::uint32_t c = screen.colours[i];
        colours[i] = {pc::red(c), pc::green(c), pc::blue(c)};
    }
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, colours),
                                                                   GifFreeMapObject);
    holding_ = true;
    check(EGifPutImageDesc(gif_, 0, 0, pc::screen_width, pc::screen_height, false, map.get()));
    for (int y = 0; y < pc::screen_height; ++y) {
        // giflib may change the line it is given.
        GifPixelType line[pc::screen_width];
        std::copy_n(screen.pixels.data() + y * pc::screen_width, pc::screen_width, line);
        check(EGifPutLine(gif_, line, pc::screen_width));
    }
    holding_ = false;
    appearance_ = screen.appearance;
}

// Writes the frame begun last, lasting from shown_since_cs_ until until_cs: again after each
// longest delay, which is what a GIF's 16 bits hold.
void GifRecording::put(std::int64_t until_cs) {
    constexpr std::int64_t longest_delay_cs = 65535;
    for (std::int64_t from = shown_since_cs_; from < until_cs; from += longest_delay_cs) {
        if (from != shown_since_cs_)
            ++frames_;
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.DelayTime = static_cast<int>(std::min(until_cs - from, longest_delay_cs));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        std::size_t length = EGifGCBToExtension(&gcb, extension);
        check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
        if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size())
            fail(std::strerror(errno));
    }
    seconds_ = static_cast<double>(until_cs) / 100;
    pending_.clear();
}

void GifRecording::check(int result) const {
    if (result == GIF_ERROR)
        fail(write_error_ ? std::strerror(write_error_) : GifErrorString(gif_->Error));
}

} // namespace record
