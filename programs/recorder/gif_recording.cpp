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

// LZW codes, least significant bit first, in blocks of at most 255 bytes each led by its size:
// gathered 32 bits at a time into room made for as many codes of 12 bits, then cut into blocks
// once the image is done.
class CodeWriter {
  public:
    CodeWriter(std::vector<unsigned char>& out, std::size_t codes) : out_(out) {
        packed_.resize(std::max(packed_.size(), codes * 12 / 8 + 8));
    }
    void put(int code, int size) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        if ((count_ += size) >= 32) {
            const auto word = static_cast<std::uint32_t>(bits_);
            const unsigned char bytes[4] = {
                static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
            std::memcpy(packed_.data() + used_, bytes, 4);
            used_ += 4;
            bits_ >>= 32, count_ -= 32;
        }
    }
    void finish() {
        for (; count_ > 0; count_ -= 8, bits_ >>= 8)
            packed_[used_++] = static_cast<unsigned char>(bits_);
        const std::size_t start = out_.size(), blocks = (used_ + 254) / 255;
        out_.resize(start + used_ + blocks + 1);
        unsigned char* to = out_.data() + start;
        for (std::size_t at = 0; at < used_; at += 255) {
            const std::size_t size = std::min<std::size_t>(255, used_ - at);
            *to++ = static_cast<unsigned char>(size);
            to = std::copy_n(packed_.data() + at, size, to);
        }
        *to = 0;
    }

  private:
    std::vector<unsigned char>& out_;
    static inline std::vector<unsigned char> packed_;
    std::size_t used_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// The encoder's, one for both ways of encoding: each code's extension by each pixel, 0 for
// none, a pixel's codes side by side (a string and those that soon follow it were made close in
// time), emptied by the places a clear takes back; and the codes in order, clears among them,
// so that a clear can take codes back, written out once the image is done.
struct LzwTable {
    std::uint16_t extensions[256 * 4096];
    std::uint32_t taken[4096];
    std::vector<std::uint16_t> codes;
} lzw_table;

// How an encoding went: the codes made by each 4,096th pixel, and the pixels that may be
// transparent.
struct Progress {
    std::vector<std::size_t> codes;
    std::size_t may_be_transparent = 0;
};

// A GIF image's pixels: the screen's indices in its rectangle, whether each pixel is kept from
// the image before (1) or kept and written as the transparent index whatever else would do
// (2), and for each of the screen's indices its index in the image's table and whether the
// transparent index shows it as well where it is kept.
struct ImagePixels {
    const pc::BYTE* indices;
    const pc::BYTE* kept;
    std::size_t count;
    const std::array<pc::BYTE, 256>& becomes;
    const std::array<pc::BYTE, 256>& either;
};

// A GIF image's data: its pixels as LZW codes, the code size growing as the table fills, as
// decoders expect. A pixel that may be either is the transparent index where that string goes
// on further (or begins one that does).
//
// A full table is kept while the strings it gives stay long: once the codes of late (each
// weighing a quarter in their average) cover half as many pixels as those made while it filled,
// a clear starts a new one, from where the codes began to come short (under three quarters).
//
// Every 4,096 pixels it notes in progress how many codes it has made; given another encoding's
// notes, it gives up (false) once it has made a hundredth more. Pixels marked 2 are taken only
// where marked is true.
template <bool marked>
bool encode_lzw(const ImagePixels& image, int code_size, int transparent,
                std::vector<unsigned char>& out, Progress& progress,
                const Progress* rival = nullptr) {
    // In pointers of their own, since a store of bytes could be to anything.
    const std::size_t count = image.count;
    const pc::BYTE *const indices = image.indices, *const kept = image.kept;
    const pc::BYTE *const becomes = image.becomes.data(), *const may_be = image.either.data();
    auto pixel = [&](std::size_t at) {
        if constexpr (marked)
            return kept[at] >> 1 ? static_cast<pc::BYTE>(transparent) : becomes[indices[at]];
        return becomes[indices[at]];
    };
    auto either = [&](std::size_t at) {
        if constexpr (marked)
            return kept[at] & 1 & may_be[indices[at]];
        return kept[at] & may_be[indices[at]];
    };
    const int clear = 1 << code_size, end = clear + 1, first_free = clear + 2;
    constexpr int table_full = 4095;
    auto& table = lzw_table.extensions;
    auto& taken = lzw_table.taken;
    int taken_count = 0, next = first_free;
    // Each screen index's extensions, so that a string goes on by one load from its code.
    const std::uint16_t* const transparent_row = table + transparent * 4096;
    const std::uint16_t* rows[256];
    for (int i = 0; i < 256; ++i)
        rows[i] = table + becomes[i] * 4096;
    auto row = [&](std::size_t at) {
        if constexpr (marked)
            return kept[at] >> 1 ? transparent_row : rows[indices[at]];
        return rows[indices[at]];
    };
    auto place = [](int prefix, int pixel) { return pixel << 12 | prefix; };
    auto clear_table = [&] {
        for (int t = 0; t < taken_count; ++t)
            table[taken[t]] = 0;
        taken_count = 0;
        next = first_free;
    };
    // The code of the string of code prefix and then pixel; 0, no code's, where there is none.
    auto extended = [&](int prefix, int pixel) {
        return static_cast<int>(table[place(prefix, pixel)]);
    };
    // Where a pixel may be either, whether the transparent string of code t goes on further than
    // the pixel's own of code own over the next 16 pixels, the two taken in step until one ends.
    // When both go as far, the pixel takes what the last pixel that could be either took, so
    // that runs of the transparent index, and of the picture, stay whole.
    bool transparent_before = false;
    auto transparent_further = [&](int t, int own, std::size_t j) {
        auto step = [&](int c, std::size_t at) {
            int n = extended(c, pixel(at));
            return !n && either(at) ? extended(c, transparent) : n;
        };
        for (const std::size_t until = std::min(count, j + 16); j < until; ++j) {
            t = step(t, j), own = step(own, j);
            if (!t || !own)
                return t || (!own && transparent_before);
        }
        return transparent_before;
    };
    // Room for every code: each takes a pixel at least, and a clear comes only once a table is
    // full.
    auto& room = lzw_table.codes;
    room.resize(std::max(room.size(), count + count / 2048 + 8));
    std::uint16_t* const codes = room.data();
    std::size_t code_count = 0;
    codes[code_count++] = static_cast<std::uint16_t>(clear);
    std::size_t string_start = 0, table_start = 0, codes_since_clear = 0;
    double filled_run = 0, recent_run = 0;        // pixels a code, while it filled and of late
    std::size_t short_codes = 0, short_start = 0; // codes under 3/4 of filled_run at the end
    int current = pixel(0);
    progress.codes.clear();
    std::size_t may_be_transparent_pixels = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (!(i & 4095)) {
            progress.codes.push_back(code_count);
            const std::size_t at = progress.codes.size() - 1;
            if (rival && at < rival->codes.size() && code_count > rival->codes[at] * 101 / 100) {
                clear_table();
                return false;
            }
        }
        // Most pixels only take the string on, up to the next note of progress: those that
        // may be either too, while only one of their two strings goes on.
        for (const std::size_t stop = std::min(count - 1, i | 4095); i < stop; ++i) {
            const unsigned string = static_cast<unsigned>(current);
            int code = row(i)[string];
            if (either(i)) {
                const int instead = transparent_row[string];
                if (code && instead)
                    break;
                code = code ? code : instead;
                transparent_before = instead != 0;
                may_be_transparent_pixels += code != 0;
            }
            if (!code)
                break;
            current = code;
        }
        const int own = pixel(i);
        const bool may_be_transparent = either(i);
        may_be_transparent_pixels += may_be_transparent;
        int code = extended(current, own);
        if (may_be_transparent) {
            int instead = extended(current, transparent);
            if (!code || (instead && transparent_further(instead, code, i + 1)))
                code = instead;
            transparent_before = code && code == instead;
        }
        if (code) {
            current = code;
            continue;
        }
        int start = own;
        if (may_be_transparent) {
            transparent_before = transparent_further(transparent, start, i + 1);
            start = transparent_before ? transparent : own;
        }
        codes[code_count++] = static_cast<std::uint16_t>(current);
        ++codes_since_clear;
        if (next < table_full) {
            taken[taken_count++] = place(current, start);
            table[place(current, start)] = static_cast<std::uint16_t>(next++);
            if (next == table_full)
                filled_run = recent_run = static_cast<double>(i - table_start) / codes_since_clear;
        } else {
            const double run = static_cast<double>(i - string_start);
            recent_run += (run - recent_run) / 4;
            if (run < filled_run * 3 / 4)
                short_start = short_codes++ ? short_start : string_start;
            else
                short_codes = 0;
            if (recent_run < filled_run / 2) {
                code_count -= short_codes;
                codes[code_count++] = static_cast<std::uint16_t>(clear);
                clear_table();
                codes_since_clear = 0;
                if (short_codes) {
                    i = table_start = string_start = short_start;
                    current = pixel(i);
                    short_codes = 0;
                    continue;
                }
                table_start = i;
            }
        }
        current = start;
        string_start = i;
    }
    codes[code_count++] = static_cast<std::uint16_t>(current);
    clear_table();
    // Each code's size follows from how many came since the clear before it.
    out.push_back(static_cast<unsigned char>(code_size));
    CodeWriter writer(out, code_count + 1);
    int size = code_size + 1;
    for (std::size_t k = 0, made = first_free; k < code_count; ++k) {
        writer.put(codes[k], size);
        if (codes[k] == clear) {
            size = code_size + 1, made = first_free;
            continue;
        }
        if (made >= (1u << size) && size < 12)
            ++size;
        ++made;
    }
    writer.put(end, size);
    writer.finish();
    progress.may_be_transparent = may_be_transparent_pixels;
    return true;
}

void put_16(std::vector<unsigned char>& out, std::int64_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// The bits of a colour table's size that holds as many entries, at least 2.
int table_bits(int entries) {
    int bits = 1;
    while (1 << bits < entries)
        ++bits;
    return bits;
}

void put_colours(std::vector<unsigned char>& out, const std::array<std::uint32_t, 256>& colours,
                 int count) {
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {displays::red(colours[i]), displays::green(colours[i]),
                               displays::blue(colours[i])});
}

// Marks in kept, the image's, each stretch of 8 pixels or more that may be transparent to be
// transparent throughout; false when there is none.
bool mark_transparent_stretches(const ImagePixels& image, pc::BYTE* kept) {
    bool any = false;
    std::size_t stretch = 0; // of the pixels before at that may be transparent
    for (std::size_t at = 0; at <= image.count; ++at) {
        if (at < image.count && image.kept[at] & image.either[image.indices[at]]) {
            ++stretch;
            continue;
        }
        if (stretch >= 8) {
            std::fill(kept + at - stretch, kept + at, 2);
            any = true;
        }
        stretch = 0;
    }
    return any;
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
    if (!add(screen, next_))
        return;
    if (frames_)
        write_frame(held_, slot - shown_since_cs_);
    std::swap(held_, next_);
    shown_since_cs_ = slot;
    ++frames_;
}

// Encodes what changed since the last frame; false when the picture is the same. The first
// frame's colours become the file's table, written ahead of it.
bool GifRecording::add(const displays::ShownScreen& screen, Image& image) {
    constexpr int width = pc::screen_width, count = pc::frame_buffer_size;
    const bool first = !frames_;
    const auto& colours = screen.colours;
    const pc::BYTE* const now = screen.pixels.data();
    // The box of the pixels whose colours differ from those the GIF shows (the screen's before,
    // through its colours), which of the screen's colours change in it and whether it keeps any.
    Box box;
    bool changes[256] = {};
    bool kept_any = false;
    const bool same_indices = !first && std::equal(now, now + count, pixels_.begin());
    pc::BYTE stays[256] = {};
    if (same_indices) {
        // A pixel changes where its index's colour does: the box holds every place of those.
        int changing = 0;
        for (int i = 0; i < 256; ++i) {
            stays[i] = colours[i] == colours_[i];
            if (!stays[i] && places_[i].count) {
                box.take(places_[i]);
                changes[i] = true;
                changing += places_[i].count;
            }
        }
        kept_any = changing < box.pixels();
    } else {
        // Without branches, since which pixels are kept follows no pattern the processor could
        // learn.
        const pc::BYTE* const before = pixels_.data();
        pc::BYTE* const kept = kept_.data();
        for (int p = 0; p < count; ++p)
            kept[p] = !first && colours[now[p]] == colours_[before[p]];
        for (int y = 0; y < pc::screen_height; ++y) {
            const pc::BYTE* row = kept + y * width;
            const void* change = std::memchr(row, 0, width);
            if (!change)
                continue;
            int to = width - 1;
            while (row[to])
                --to;
            box.take({static_cast<int>(static_cast<const pc::BYTE*>(change) - row), to, y, y});
        }
        bool kept_colours[256] = {};
        for (int y = box.top; y <= box.bottom; ++y) {
            for (int p = y * width + box.left, end = y * width + box.right; p <= end; ++p) {
                changes[now[p]] |= !kept[p];
                kept_colours[now[p]] |= kept[p];
            }
        }
        kept_any = std::find(kept_colours, kept_colours + 256, true) != kept_colours + 256;
        pixels_ = screen.pixels;
        find_places();
    }
    colours_ = colours;
    if (box.empty())
        return false;
    const int left = box.left, top = box.top, w = box.right - left + 1, h = box.bottom - top + 1;
    if (first) {
        // Up to the last colour that is there first: the table of a DAC of one colour holds two.
        global_ = colours;
        for (int i = 0; i < 256; ++i)
            if (std::find(global_.begin(), global_.begin() + i, global_[i]) == global_.begin() + i)
                global_entries_ = i + 1;
        const int bits = table_bits(global_entries_);
        written_ = {'G', 'I', 'F', '8', '9', 'a'};
        put_16(written_, width);
        put_16(written_, pc::screen_height);
        // Colours of 8 bits, background 0.
        written_.insert(written_.end(), {static_cast<unsigned char>(0xF0 | (bits - 1)), 0, 0});
        put_colours(written_, global_, 1 << bits);
    }
    // The table: the file's when the frame shows its colours, else one of the colours that
    // change, each once, sorted, with the transparent index after them.
    const bool local = colours != global_;
    std::array<std::uint32_t, 256> table{};
    std::array<int, 256> index; // in the table for each of the screen's, or -1
    int entries = global_entries_, transparent = -1;
    if (local) {
        entries = 0;
        for (int i = 0; i < 256; ++i)
            if (changes[i])
                table[entries++] = colours[i];
        std::sort(table.begin(), table.begin() + entries);
        entries =
            static_cast<int>(std::unique(table.begin(), table.begin() + entries) - table.begin());
        for (int i = 0; i < 256; ++i) {
            auto at = std::lower_bound(table.begin(), table.begin() + entries, colours[i]);
            index[i] = at != table.begin() + entries && *at == colours[i]
                           ? static_cast<int>(at - table.begin())
                           : -1;
        }
        // With 256 colours changing, the table holds every colour the kept pixels can have.
        if (kept_any && entries < 256)
            transparent = entries;
    } else {
        // A colour that is the file's twice takes its first index, so that a picture of one
        // colour is of one index.
        bool used[256] = {};
        for (int i = 0; i < 256; ++i) {
            index[i] = static_cast<int>(std::find(global_.begin(), global_.end(), colours[i]) -
                                        global_.begin());
            used[index[i]] |= changes[i];
        }
        if (kept_any)
            transparent = static_cast<int>(std::find(used, used + 256, false) - used);
        transparent = transparent < 256 ? transparent : -1;
    }
    // Each index's in the table, and whether a pixel kept may be transparent instead; where the
    // indices are the same, a pixel is kept where its index's colour stays.
    std::array<pc::BYTE, 256> becomes, either;
    for (int i = 0; i < 256; ++i) {
        becomes[i] = static_cast<pc::BYTE>(index[i] < 0 ? transparent : index[i]);
        either[i] = index[i] >= 0 && transparent >= 0 && (!same_indices || stays[i]);
    }
    box_indices_.resize(w * h);
    box_kept_.resize(w * h);
    for (int y = top, k = 0; y <= box.bottom; ++y, k += w) {
        std::copy_n(now + y * width + left, w, box_indices_.data() + k);
        if (same_indices)
            std::fill_n(box_kept_.data() + k, w, 1);
        else
            std::copy_n(kept_.data() + y * width + left, w, box_kept_.data() + k);
    }
    // The transparent index may lie past the table, as long as the codes can say it.
    const int bits = table_bits(entries);
    int code_size = 2;
    while (1 << code_size <= std::max(transparent, 3))
        ++code_size;
    code_size = std::max(code_size, bits);
    image.transparent = transparent;
    image.blocks = {0x2C};
    for (int v : {left, top, w, h})
        put_16(image.blocks, v);
    image.blocks.push_back(local ? 0x80 | (bits - 1) : 0);
    if (local)
        put_colours(image.blocks, table, 1 << bits);
    // Where a quarter of the pixels may be transparent, a second encoding too, with every kept
    // stretch of 8 pixels or more the transparent index throughout; the smaller is kept.
    const ImagePixels pixels{box_indices_.data(), box_kept_.data(), box_indices_.size(), becomes,
                             either};
    static std::vector<unsigned char> lzw, second_lzw;
    static Progress progress, second;
    lzw.clear();
    encode_lzw<false>(pixels, code_size, std::max(transparent, 0), lzw, progress);
    if (progress.may_be_transparent > box_indices_.size() / 4 &&
        mark_transparent_stretches(pixels, box_kept_.data())) {
        second_lzw.clear();
        if (encode_lzw<true>(pixels, code_size, transparent, second_lzw, second, &progress) &&
            second_lzw.size() < lzw.size())
            lzw.swap(second_lzw);
    }
    image.blocks.insert(image.blocks.end(), lzw.begin(), lzw.end());
    return true;
}

void GifRecording::Box::take(const Box& other) {
    left = std::min(left, other.left), right = std::max(right, other.right);
    top = std::min(top, other.top), bottom = std::max(bottom, other.bottom);
}

void GifRecording::find_places() {
    places_.fill({});
    for (int y = 0, p = 0; y < pc::screen_height; ++y) {
        for (int x = 0; x < pc::screen_width; ++x, ++p) {
            Box& place = places_[pixels_[p]];
            place.take({x, x, y, y});
            ++place.count;
        }
    }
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
    write_frame(held_, until - shown_since_cs_);
    seconds_ = static_cast<double>(until) / 100;
    written_.push_back(0x3B);
    write(written_);
    if (std::fclose(std::exchange(out_, nullptr)) != 0)
        cannot_write(std::strerror(errno));
    return true;
}

// The frame's graphics control (left in place when the next comes, its delay, its
// transparency) and its image. A frame that lasts past the longest delay is followed by one
// transparent pixel for each longest delay more.
void GifRecording::write_frame(const Image& image, std::int64_t delay_cs) {
    for (std::int64_t from = 0; from < delay_cs; from += longest_delay_cs) {
        bool again = from > 0;
        written_.insert(written_.end(), {0x21, 0xF9, 4});
        written_.push_back(1 << 2 | (again || image.transparent >= 0));
        put_16(written_, std::min(delay_cs - from, longest_delay_cs));
        written_.insert(
            written_.end(),
            {static_cast<unsigned char>(again ? 0 : std::max(image.transparent, 0)), 0});
        if (!again) {
            written_.insert(written_.end(), image.blocks.begin(), image.blocks.end());
            continue;
        }
        written_.push_back(0x2C);
        for (int v : {0, 0, 1, 1})
            put_16(written_, v);
        written_.push_back(0);
        const pc::BYTE none = 0, kept = 1;
        const std::array<pc::BYTE, 256> transparent{}, either{1};
        Progress progress;
        encode_lzw<false>({&none, &kept, 1, transparent, either}, 8, 0, written_, progress);
        ++frames_;
    }
    write(written_);
    written_.clear();
}

void GifRecording::write(const std::vector<unsigned char>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
        cannot_write(std::strerror(errno));
}

void GifRecording::abandon() {
    if (out_)
        std::fclose(std::exchange(out_, nullptr));
}

} // namespace record
