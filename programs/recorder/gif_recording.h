// The run as an animated GIF of at most 50 frames a second, the speed every viewer plays.
#pragma once

#include "recording.h"

#include <cstdio>
#include <vector>

struct GifFileType;

namespace record {

class GifRecording : public Recording {
  public:
    explicit GifRecording(const std::string& path);
    ~GifRecording() override;
    void frame(std::int64_t number, const pc::ShownScreen& screen) override;
    void finish(std::int64_t end_ns) override;
    void abandon() override;

  private:
    static int output(GifFileType* gif, const unsigned char* bytes, int length);
    void open_file();
    void begin(const pc::ShownScreen& screen);
    void put(std::int64_t until_cs);
    void check(int result) const;

    std::FILE* out_ = nullptr;
    GifFileType* gif_ = nullptr;
    int write_error_ = 0; // errno of a failed write of giflib's
    // The frame begun last, encoded: its delay comes before it in the file, and is known only
    // when the next frame begins.
    std::vector<unsigned char> pending_;
    bool holding_ = false;        // giflib's output goes to pending_, not to the file
    std::int64_t appearance_ = 0; // the screen's in that frame
    std::int64_t next_slot_cs_ = 0;
    std::int64_t shown_since_cs_ = 0;
};

} // namespace record
