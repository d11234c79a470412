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

    // Columns from left to right and rows from top to bottom, none while top is past bottom.
    struct Box {
        int left = pc::screen_width, right = -1, top = pc::screen_height, bottom = -1;
        int count = 0; // of an index's places, the pixels that hold it
        bool empty() const { return bottom < top; }
        int pixels() const { return (right - left + 1) * (bottom - top + 1); }
        void take(const Box& other);
    };

    bool add(const displays::ShownScreen& screen, Image& image);
    void find_places();
    void write_frame(const Image& image, std::int64_t delay_cs);
    void write(const std::vector<unsigned char>& bytes);

    std::FILE* out_ = nullptr;
    std::array<std::uint32_t, 256> global_{}; // the file's colour table
    int global_entries_ = 1;                  // of it written
    // The screen the GIF shows so far, through its colours.
    std::array<pc::BYTE, pc::frame_buffer_size> pixels_{};
    std::array<std::uint32_t, 256> colours_{};
    std::array<pc::BYTE, pc::frame_buffer_size> kept_{}; // 1 where the screen shows it already
    std::array<Box, 256> places_{};                      // where each index of pixels_ is
    Image held_, next_;                  // the frame that waits for its delay, the one after
    std::vector<pc::BYTE> box_indices_;  // the screen's, in the frame's rectangle
    std::vector<pc::BYTE> box_kept_;     // 1 there where the pixel is kept, 2 marked transparent
    std::vector<unsigned char> written_; // what goes out next
    std::int64_t appearance_ = 0;        // the screen's in the frame begun last
    std::int64_t next_slot_cs_ = 0;
    std::int64_t shown_since_cs_ = 0;
};

} // namespace record
