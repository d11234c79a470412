#include "video_recording.h"

#include "video_formats.h"
#include "video_module.h"

#include "clock.h"
#include "translation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

namespace record {
namespace {

struct Format {
    VideoFormat format;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
    // Encoder options, name and value.
    std::initializer_list<std::pair<const char*, const char*>> options;
    const char* muxer_flags = nullptr;  // movflags, for a file
    const char* stream_flags = nullptr; // for a stream, which is never gone back over
};

// Chosen on a full run: slower presets cost more and made no smaller a video whose fades
// change every pixel of many frames.
const Format formats[] = {
    // The index first, so that a browser plays the file before it has all of it.
    {VideoFormat::mp4,
     "mp4",
     "libx264",
     AV_PIX_FMT_YUV420P,
     {{"preset", "veryfast"}, {"crf", "23"}},
     "+faststart",
     // A fragment at each key frame, the index of each with it.
     "+frag_keyframe+empty_moov+default_base_moof"},
    {VideoFormat::webm,
     "webm",
     "libvpx-vp9",
     AV_PIX_FMT_YUV420P,
     {{"crf", "32"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "8"}}},
    // FFV1 keeps every pixel: a frame of it is the screen as the window shows it.
    {VideoFormat::mkv, "matroska", "ffv1", AV_PIX_FMT_BGR0, {{"level", "3"}, {"slicecrc", "0"}}},
};

const Format* format_of(const std::string& path) {
    std::optional<VideoFormat> format = video_format(path);
    for (const Format& f : formats)
        if (format == f.format)
            return &f;
    return nullptr;
}

std::string av_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(code, text, sizeof text);
    return text;
}

// Timestamps count display frames, so that each frame lasts exactly as long as on the display.
constexpr AVRational display_frames{1000, 70086};
static_assert(70086 / 1000.0 == pc::refresh_hz);

std::int64_t in_frames(std::int64_t ns) {
    return av_rescale_q(ns, {1, 1'000'000'000}, display_frames);
}

} // namespace

VideoRecording::VideoRecording(const Output& output)
    : Recording(output), sharp_(width, height, displays::Look::sharp), yuv_(width, height) {
    // The muxer opens a file by its name, again to move the index to the front; what is no
    // regular file (a FIFO, a terminal, /dev/null) it writes as a stream through the descriptor
    // the recorder opened, since it may be opened but once.
    struct stat status {};
    if (fstat(output.fd, &status) == 0 && S_ISREG(status.st_mode))
        ::close(output.fd);
    else
        stream_fd_ = output.fd;
    try {
        open(output.writing);
    } catch (...) {
        abandon();
        throw;
    }
}

void VideoRecording::open(const std::string& writing) {
    // The recorder's standard error is for its own messages and FFmpeg's errors.
    av_log_set_level(AV_LOG_ERROR);
    const Format* f = format_of(path_);
    if (!f)
        cannot_write(_("not a .mp4, .webm or .mkv file"));
    const AVCodec* encoder = avcodec_find_encoder_by_name(f->encoder);
    if (!encoder)
        cannot_write(taviro::formatted(_("this FFmpeg has no %s encoder"), f->encoder));
    // Named as a file or a descriptor, so that no name can pick another of FFmpeg's protocols.
    const std::string url =
        stream_fd_ < 0 ? "file:" + writing : "pipe:" + std::to_string(stream_fd_);
    check(avformat_alloc_output_context2(&format_, nullptr, f->muxer, url.c_str()));
    codec_ = avcodec_alloc_context3(encoder);
    stream_ = avformat_new_stream(format_, nullptr);
    packet_ = av_packet_alloc();
    if (!codec_ || !stream_ || !packet_)
        cannot_write(_("out of memory"));
    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = f->pixels;
    codec_->time_base = display_frames;
    codec_->framerate = av_inv_q(display_frames);
    codec_->sample_aspect_ratio = {1, 1};
    // One thread costs the least CPU in all; more only finish sooner.
    codec_->thread_count = 1;
    if (f->pixels == AV_PIX_FMT_YUV420P) {
        codec_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_->color_primaries = AVCOL_PRI_SMPTE170M;
        codec_->color_trc = AVCOL_TRC_SMPTE170M;
        codec_->color_range = AVCOL_RANGE_MPEG;
    }
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    for (const auto& [name, value] : f->options)
        check(av_opt_set(codec_, name, value, AV_OPT_SEARCH_CHILDREN));
    check(avcodec_open2(codec_, encoder, nullptr));
    check(avcodec_parameters_from_context(stream_->codecpar, codec_));
    stream_->time_base = display_frames;

    // Two frames for the run, in turns: an encoder may hold the frame sent last until the next
    // (FFV1 does), and the one before it is then free to draw into again, with nothing copied.
    for (AVFrame*& frame : drawn_) {
        frame = av_frame_alloc();
        if (!frame)
            cannot_write(_("out of memory"));
        frame->format = codec_->pix_fmt;
        frame->width = width;
        frame->height = height;
        check(av_frame_get_buffer(frame, 0));
    }

    check(avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE));
    if (const char* flags = stream_fd_ < 0 ? f->muxer_flags : f->stream_flags)
        check(av_opt_set(format_->priv_data, "movflags", flags, 0));
    check(avformat_write_header(format_, nullptr));
}

VideoRecording::~VideoRecording() {
    abandon();
}

void VideoRecording::frame(std::int64_t number, const displays::ShownScreen& screen) {
    if (pending_ && screen.appearance == appearance_)
        return;
    // The first screen stands for the time since the clock started.
    std::int64_t at = pending_ ? number : 0;
    if (pending_)
        send_pending(at);
    current_ ^= 1;
    AVFrame* frame = drawn_[current_];
    check(av_frame_make_writable(frame));
    if (codec_->pix_fmt == AV_PIX_FMT_BGR0)
        sharp_.draw(screen.pixels.data(), screen.colours.data(),
                    reinterpret_cast<std::uint32_t*>(frame->data[0]), frame->linesize[0] / 4);
    else
        yuv_.draw(screen.pixels.data(), screen.colours.data(), frame->data, frame->linesize);
    appearance_ = screen.appearance;
    frame->pts = at;
    pending_ = true;
}

void VideoRecording::send_pending(std::int64_t until) {
    AVFrame* frame = drawn_[current_];
    durations_[frame->pts] = until - frame->pts;
    pending_ = false;
    check(avcodec_send_frame(codec_, frame));
    seconds_ = static_cast<double>(until) * av_q2d(display_frames);
    ++frames_;
    drain();
}

// Writes every packet the encoder has ready, each lasting as long as its frame was shown.
void VideoRecording::drain() {
    for (;;) {
        int result = avcodec_receive_packet(codec_, packet_);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result);
        auto duration = durations_.find(packet_->pts);
        if (duration != durations_.end()) {
            packet_->duration = duration->second;
            durations_.erase(duration);
        }
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        check(av_interleaved_write_frame(format_, packet_));
    }
}

bool VideoRecording::finish(std::int64_t end_ns) {
    if (!format_)
        return false;
    if (!pending_) {
        abandon();
        return false;
    }
    send_pending(std::max(in_frames(end_ns), drawn_[current_]->pts + 1));
    check(avcodec_send_frame(codec_, nullptr));
    drain();
    check(av_write_trailer(format_));
    int closed = avio_closep(&format_->pb);
    if (closed < 0)
        check(closed);
    close();
    return true;
}

void VideoRecording::abandon() {
    close();
}

// Frees everything; a file still open is closed as it stands.
void VideoRecording::close() {
    if (format_ && format_->pb)
        avio_closep(&format_->pb);
    for (AVFrame*& frame : drawn_)
        av_frame_free(&frame);
    pending_ = false;
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_free_context(format_);
    format_ = nullptr;
    // The pipe protocol leaves the descriptor open.
    if (stream_fd_ >= 0)
        ::close(std::exchange(stream_fd_, -1));
}

void VideoRecording::check(int result) const {
    if (result < 0)
        cannot_write(av_error(result));
}

} // namespace record

extern "C" const record::VideoModule taviro_video_module = {
    [](const record::Output& output) -> std::unique_ptr<record::Recording> {
        return std::make_unique<record::VideoRecording>(output);
    },
};
