#include "gif_recording.h"

#include "clock.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace record {
namespace {

// Viewers play a delay under 2 hundredths as about 10, so frames start on a grid of 2.
constexpr std::int64_t slot_cs = 2;
constexpr std::int64_t ns_per_cs = 10'000'000;
// What a GIF's 16-bit delay holds; a longer wait is the same frame again.
constexpr std::int64_t longest_delay_cs = 65535;

// LZW codes, least significant bit first, in blocks of at most 255 bytes each led by its size.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<unsigned char>& out) : out_(out) {}
    void put(int code, int size) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        for (count_ += size; count_ >= 8; count_ -= 8, bits_ >>= 8)
            byte(static_cast<unsigned char>(bits_));
    }
    void finish() {
        if (count_ > 0)
            byte(static_cast<unsigned char>(bits_));
        end_block();
        out_.push_back(0);
    }

  private:
    void byte(unsigned char b) {
        block_[used_++] = b;
        if (used_ == sizeof block_)
            end_block();
    }
    void end_block() {
        if (!used_)
            return;
        out_.push_back(static_cast<unsigned char>(used_));
        out_.insert(out_.end(), block_, block_ + used_);
        used_ = 0;
    }

    std::vector<unsigned char>& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    unsigned char block_[255];
    int used_ = 0;
};

// A GIF image's data: its pixels (8-bit indices) as LZW codes, the code size growing as the
// table fills and the table cleared when it holds 4,095 codes, as decoders expect. Gives up,
// false, once the data would be longer than at_most bytes.
bool encode_lzw(const pc::BYTE* pixels, std::size_t count, int code_size,
                std::vector<unsigned char>& out, std::size_t at_most = SIZE_MAX) {
    const int clear = 1 << code_size, end = clear + 1, first_free = clear + 2;
    constexpr int table_full = 4095;
    // Open addressing: the key (prefix code, pixel) plus one, 0 for an empty place.
    constexpr std::uint32_t places = 8192;
    static std::uint32_t keys[places];
    static std::uint16_t codes[places];
    auto place = [](std::uint32_t key) { return (key * 2654435761u) >> 19; };

    out.push_back(static_cast<unsigned char>(code_size));
    CodeWriter writer(out);
    int next = first_free, size = code_size + 1;
    auto emit = [&](int code) {
        writer.put(code, size);
        if (next >= (1 << size) && size < 12)
            ++size;
    };
    std::fill(std::begin(keys), std::end(keys), 0);
    emit(clear);
    int current = pixels[0];
    for (std::size_t i = 1; i < count; ++i) {
        std::uint32_t key = (static_cast<std::uint32_t>(current) << 8 | pixels[i]) + 1;
        std::uint32_t at = place(key);
        while (keys[at] && keys[at] != key)
            at = (at + 1) & (places - 1);
        if (keys[at]) {
            current = codes[at];
            continue;
        }
        emit(current);
        current = pixels[i];
        if (out.size() > at_most)
            return false;
        if (next >= table_full) {
            emit(clear);
            next = first_free;
            size = code_size + 1;
            std::fill(std::begin(keys), std::end(keys), 0);
        } else {
            keys[at] = key;
            codes[at] = static_cast<std::uint16_t>(next++);
        }
    }
    emit(current);
    emit(end);
    writer.finish();
    return out.size() <= at_most;
}

void put_16(std::vector<unsigned char>& out, std::int64_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put_colours(std::vector<unsigned char>& out, const std::array<std::uint32_t, 256>& colours,
                 int count) {
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {displays::red(colours[i]), displays::green(colours[i]),
                               displays::blue(colours[i])});
}

} // namespace

GifRecording::GifRecording(const Output& output) : Recording(output) {
    out_ = fdopen(output.fd, "wb");
    if (!out_) {
        int error = errno;
        close(output.fd);
        cannot_write(std::strerror(error));
    }
}

GifRecording::~GifRecording() {
    abandon();
}

// Each GIF frame shows the display frame delivered last by its start; the first display
// frame stands for the time since the clock started.
void GifRecording::frame(std::int64_t number, const displays::ShownScreen& screen) {
    std::int64_t next_frame_ns = pc::frame_boundary(number + 1);
    if (next_slot_cs_ * ns_per_cs >= next_frame_ns)
        return;
    std::int64_t slot = next_slot_cs_;
    while (next_slot_cs_ * ns_per_cs < next_frame_ns)
        next_slot_cs_ += slot_cs;
    if (frames_ && screen.appearance == appearance_)
        return;
    appearance_ = screen.appearance;
    if (frames_)
        changes_.back().delay_cs = slot - shown_since_cs_;
    if (!add(screen)) {
        changes_.back().delay_cs = 0;
        return;
    }
    shown_since_cs_ = slot;
    ++frames_;
}

// Encodes what changed since the last frame as the next; false when the picture is the same.
bool GifRecording::add(const displays::ShownScreen& screen) {
    constexpr int width = pc::screen_width, height = pc::screen_height;
    const bool first = !frames_;
    const auto& colours = screen.colours;
    // The rows and columns whose colours differ from those shown so far.
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const pc::BYTE* row = screen.pixels.data() + y * width;
        const std::uint32_t* shown = shown_.data() + y * width;
        int from = 0, to = width - 1;
        while (!first && from < width && colours[row[from]] == shown[from])
            ++from;
        if (from == width)
            continue;
        while (!first && colours[row[to]] == shown[to])
            --to;
        left = std::min(left, from), right = std::max(right, to);
        top = top < 0 ? y : top, bottom = y;
    }
    if (top < 0)
        return false;
    Change c{left, top, right - left + 1, bottom - top + 1, colours_of(colours), {}, {}};
    c.pixels.resize(c.width * c.height);
    c.kept.resize(c.width * c.height);
    for (int y = top, k = 0; y <= bottom; ++y)
        for (int x = left; x <= right; ++x, ++k) {
            int i = y * width + x;
            std::uint32_t colour = colours[screen.pixels[i]];
            c.pixels[k] = screen.pixels[i];
            c.kept[k] = !first && colour == shown_[i];
            shown_[i] = colour;
        }
    changes_.push_back(std::move(c));
    return true;
}

int GifRecording::colours_of(const Colours& colours) {
    auto [at, added] = colours_ids_.try_emplace(colours, static_cast<int>(colours_.size()));
    if (added) {
        colours_.push_back(colours);
        colours_used_.push_back(0);
    }
    ++colours_used_[at->second];
    return at->second;
}

bool GifRecording::finish(std::int64_t end_ns) {
    if (!out_)
        return false;
    if (!frames_) {
        abandon();
        return false;
    }
    std::int64_t until = std::max<std::int64_t>(
        std::llround(static_cast<double>(end_ns) / ns_per_cs), shown_since_cs_ + slot_cs);
    changes_.back().delay_cs = until - shown_since_cs_;
    seconds_ = static_cast<double>(until) / 100;
    write_file();
    if (std::fclose(std::exchange(out_, nullptr)) != 0)
        cannot_write(std::strerror(errno));
    return true;
}

// The frame's indices in the file: the file's own colours when the frame shows those, else a
// table of its own of the colours it shows, each once, sorted.
GifRecording::FrameColours GifRecording::frame_colours(const Change& c, int global) const {
    const Colours& colours = colours_[c.colours];
    FrameColours f{c.colours != global, colours, 256, {}};
    if (!f.local) {
        for (int i = 0; i < 256; ++i)
            f.index[i] = i;
        return f;
    }
    bool seen[256] = {};
    for (pc::BYTE p : c.pixels)
        seen[p] = true;
    std::array<std::pair<std::uint32_t, int>, 256> shown;
    int count = 0;
    for (int i = 0; i < 256; ++i)
        if (seen[i])
            shown[count++] = {colours[i], i};
    std::sort(shown.begin(), shown.begin() + count);
    f.entries = 0;
    for (int k = 0; k < count; ++k) {
        if (!k || shown[k].first != shown[k - 1].first)
            f.table[f.entries++] = shown[k].first;
        f.index[shown[k].second] = f.entries - 1;
    }
    return f;
}

// The frame's image data, the pixels kept from the last frame transparent when that is
// smaller: with a quarter of them kept or more the transparent image is taken as it is (the
// opaque one was seldom smaller, and by a few bytes), else the opaque image is encoded until it
// is the larger.
GifRecording::Image GifRecording::encode_image(const Change& c, const FrameColours& f) {
    std::vector<pc::BYTE> image(c.pixels.size());
    bool changes[256] = {};
    std::size_t kept_pixels = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<pc::BYTE>(f.index[c.pixels[i]]);
        changes[image[i]] |= !c.kept[i];
        kept_pixels += c.kept[i];
    }
    Image e;
    e.transparent = static_cast<int>(std::find(changes, changes + 256, false) - changes);
    // The table holds the transparent index too, when there is room for it.
    int needed = std::max(f.entries, f.local && kept_pixels ? std::min(e.transparent + 1, 256) : 1);
    while (1 << e.bits < needed)
        ++e.bits;
    int code_size = std::max(e.bits, 2);
    if (kept_pixels && e.transparent < (1 << e.bits)) {
        std::vector<pc::BYTE> clear = image;
        for (std::size_t i = 0; i < clear.size(); ++i)
            if (c.kept[i])
                clear[i] = static_cast<pc::BYTE>(e.transparent);
        encode_lzw(clear.data(), clear.size(), code_size, e.data);
    }
    if (e.data.empty())
        e.transparent = -1;
    std::vector<unsigned char> opaque;
    if ((e.data.empty() || kept_pixels * 4 < image.size()) &&
        encode_lzw(image.data(), image.size(), code_size, opaque,
                   e.data.empty() ? SIZE_MAX : e.data.size())) {
        e.data = std::move(opaque);
        e.transparent = -1;
    }
    return e;
}

// The frame's blocks: its graphics control (left in place when the next comes, its delay, its
// transparency) and its image. A frame that lasts past the longest delay is followed by one
// transparent pixel for each longest delay more.
void GifRecording::write_change(std::vector<unsigned char>& out, const Change& c, int global) {
    if (!c.delay_cs)
        return;
    const FrameColours f = frame_colours(c, global);
    const Image e = encode_image(c, f);
    std::vector<unsigned char> nothing;
    const pc::BYTE none = 0;
    for (std::int64_t from = 0; from < c.delay_cs; from += longest_delay_cs) {
        bool again = from > 0;
        out.insert(out.end(), {0x21, 0xF9, 4});
        out.push_back(1 << 2 | (again || e.transparent >= 0));
        put_16(out, std::min(c.delay_cs - from, longest_delay_cs));
        out.insert(out.end(),
                   {static_cast<unsigned char>(again ? 0 : std::max(e.transparent, 0)), 0});
        out.push_back(0x2C);
        for (int v :
             {again ? 0 : c.left, again ? 0 : c.top, again ? 1 : c.width, again ? 1 : c.height})
            put_16(out, v);
        if (again) {
            out.push_back(0);
            if (nothing.empty())
                encode_lzw(&none, 1, 8, nothing);
            out.insert(out.end(), nothing.begin(), nothing.end());
            ++frames_;
            continue;
        }
        out.push_back(f.local ? 0x80 | (e.bits - 1) : 0);
        if (f.local)
            put_colours(out, f.table, 1 << e.bits);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
}

void GifRecording::write_file() {
    int global = static_cast<int>(std::max_element(colours_used_.begin(), colours_used_.end()) -
                                  colours_used_.begin());
    std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a'};
    put_16(out, pc::screen_width);
    put_16(out, pc::screen_height);
    out.insert(out.end(), {0xF7, 0, 0}); // a table of 256 colours of 8 bits, background 0
    put_colours(out, colours_[global], 256);
    for (const Change& c : changes_)
        write_change(out, c, global);
    out.push_back(0x3B);
    if (std::fwrite(out.data(), 1, out.size(), out_) != out.size() || std::fflush(out_) != 0)
        cannot_write(std::strerror(errno));
}

void GifRecording::abandon() {
    if (out_)
        std::fclose(std::exchange(out_, nullptr));
}

} // namespace record
