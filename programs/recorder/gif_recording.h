// The run as an animated GIF of at most 50 frames a second, the speed every viewer plays. Each
// frame holds only the rectangle that changed, the pixels in it that did not change transparent
// or their colour, whichever encodes shorter; the file's colour table is the first frame's, and
// a frame of other colours carries a table of the colours that change. Written as the run goes:
// a frame waits only for the next, which gives its delay.
#pragma once

#include "recording.h"

#include <array>
#include <cstdio>
#include <vector>

namespace record {

class GifRecording : public Recording {
  public:
    explicit GifRecording(const Output& output);
    ~GifRecording() override;
    void frame(std::int64_t number, const displays::ShownScreen& screen) override;
    bool finish(std::int64_t end_ns) override;
    void abandon() override;

  private:
    // A frame's image, all of it but its graphics control, which waits for its delay.
    struct Image {
        std::vector<unsigned char> blocks; // descriptor, table and data
        int transparent = -1;              // the index that keeps the pixel below, or -1
    };

    bool add(const displays::ShownScreen& screen, Image& image);
    void write_frame(const Image& image, std::int64_t delay_cs);
    void write(const std::vector<unsigned char>& bytes);

    std::FILE* out_ = nullptr;
    std::array<std::uint32_t, 256> global_{};                  // the file's colour table
    std::array<std::uint32_t, pc::frame_buffer_size> shown_{}; // as the GIF shows it so far
    std::array<pc::BYTE, pc::frame_buffer_size> pixels_{};     // the screen's, taken last
    std::array<std::uint32_t, 256> colours_{};                 // and its colours
    Image held_, next_;                  // the frame that waits for its delay, the one after
    std::vector<pc::BYTE> indices_;      // of the rectangle in the frame's table
    std::vector<pc::BYTE> either_;       // 1 where the transparent index would do as well
    std::vector<unsigned char> written_; // what goes out next
    std::int64_t appearance_ = 0;        // the screen's in the frame begun last
    std::int64_t next_slot_cs_ = 0;
    std::int64_t shown_since_cs_ = 0;
};

} // namespace record
