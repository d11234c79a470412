// The run as an animated GIF of at most 50 frames a second, the speed every viewer plays.
#pragma once

#include "look.h"
#include "recording.h"

#include <memory>

struct GifFileType;

namespace record {

class GifRecording : public Recording {
  public:
    explicit GifRecording(const std::string& path);
    ~GifRecording() override;
    void frame(const pc::headless::Frame& f) override;
    void finish(std::int64_t end_ns) override;
    void abandon() override;

  private:
    void open_file();
    void put(std::int64_t until_cs);

    GifFileType* gif_ = nullptr;
    std::unique_ptr<Look> look_ = std::make_unique<Look>();
    std::array<pc::BYTE, pc::frame_buffer_size> shown_pixels_;
    std::array<pc::BYTE, 768> shown_dac_;
    std::int64_t next_slot_cs_ = 0;
    std::int64_t shown_since_cs_ = 0;
};

} // namespace record
