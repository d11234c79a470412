// The run as a video at 960 x 720 with the window's sharp look, through FFmpeg's libraries.
// Each frame is kept for as long as the display showed it, so the video lasts as the run did.
#pragma once

#include "recording.h"
#include "scaler.h"
#include "yuv_scaler.h"

#include <array>
#include <map>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace record {

class VideoRecording : public Recording {
  public:
    static constexpr int width = 960, height = 720;

    explicit VideoRecording(const Output& output);
    ~VideoRecording() override;
    void frame(std::int64_t number, const displays::ShownScreen& screen) override;
    bool finish(std::int64_t end_ns) override;
    void abandon() override;

  private:
    void open(const std::string& writing);
    void send_pending(std::int64_t until);
    void drain();
    void close();
    void check(int result) const;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    int stream_fd_ = -1; // what is no regular file, written through the recorder's descriptor
    std::array<AVFrame*, 2> drawn_{}; // the frames drawn into
    int current_ = 0;                 // the one that holds the screen shown now, sent once it is
                                      // known how long it lasts
    bool pending_ = false;            // it holds it
    std::int64_t appearance_ = 0;     // the screen's in it
    AVPacket* packet_ = nullptr;
    displays::Scaler sharp_; // the window's sharp look at the video's size, for RGB
    YuvScaler yuv_;          // the same in YUV
    std::map<std::int64_t, std::int64_t> durations_; // by timestamp, of the frames sent
};

} // namespace record
