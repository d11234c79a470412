// The run as an animated GIF of at most 50 frames a second, the speed every viewer plays. Each
// frame holds only the rectangle that changed, the pixels in it that did not change transparent
// where that is smaller; the colour table used most is the file's own, and a frame carries one
// only when its colours differ from it.
#pragma once

#include "recording.h"

#include <array>
#include <cstdio>
#include <map>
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
    using Colours = std::array<std::uint32_t, 256>;
    // A frame as it changes the picture, kept until the file's colour table is known.
    struct Change {
        int left, top, width, height;
        int colours;                  // in colours_
        std::vector<pc::BYTE> pixels; // the rectangle's indices
        std::vector<pc::BYTE> kept;   // 1 for each pixel as the last frame left it
        std::int64_t delay_cs = 0;
    };

    // How a frame's indices stand in the file.
    struct FrameColours {
        bool local;                 // a table of the frame's own
        Colours table;              // that table, or the file's
        int entries;                // the colours in it
        std::array<int, 256> index; // the file's or the table's index for each of the screen's
    };
    // A frame's image data and how it is to be read.
    struct Image {
        std::vector<unsigned char> data;
        int transparent = -1; // the index that keeps the pixel below, or -1
        int bits = 1;         // of the table's size
    };

    bool add(const displays::ShownScreen& screen);
    int colours_of(const Colours& colours);
    FrameColours frame_colours(const Change& change, int global) const;
    static Image encode_image(const Change& change, const FrameColours& colours);
    void write_change(std::vector<unsigned char>& out, const Change& change, int global);
    void write_file();

    std::FILE* out_ = nullptr;
    std::vector<Change> changes_;
    std::vector<Colours> colours_;       // every table the frames use
    std::vector<long> colours_used_;     // by how many frames, for each of them
    std::map<Colours, int> colours_ids_; // where each is in colours_
    std::array<std::uint32_t, pc::frame_buffer_size> shown_{}; // as the GIF shows it so far
    std::int64_t appearance_ = 0; // the screen's in the frame begun last
    std::int64_t next_slot_cs_ = 0;
    std::int64_t shown_since_cs_ = 0;
};

} // namespace record
