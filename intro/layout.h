// Where the intro's pages come from and where they go: the data files it reads from the
// current directory, where its sprites are drawn and which rectangles of a picture it cuts out.
// The art generator draws the pictures to fit these places.
#pragma once

#include <cstdint>

namespace taviro {

constexpr const char* exd0 = "exd0.dat"; // the banner and scene 3's sprite sheet
constexpr const char* title_picture = "title.g";
constexpr const char* exd3 = "exd3.dat"; // the credits
constexpr const char* scene1_frames[] = {"d1a.ani", "d1b.ani", "d1c.ani"};
constexpr const char* scene2_frames[] = {"d2a.ani", "d2b.ani", "d2c.ani"};
constexpr const char* world_map = "wm.map";
constexpr const char* fnt_hangul = "hangulg.fnt";
constexpr const char* fnt_ascii = "ascii0.fnt";

// All twelve, in the order the intro first reads them.
constexpr const char* data_files[] = {exd0,
                                      scene1_frames[0],
                                      scene1_frames[1],
                                      scene1_frames[2],
                                      fnt_hangul,
                                      fnt_ascii,
                                      scene2_frames[0],
                                      scene2_frames[1],
                                      scene2_frames[2],
                                      world_map,
                                      title_picture,
                                      exd3};

// The top-left corner of a sprite on the screen.
struct Origin {
    std::int16_t x, y;
};
constexpr Origin scene_frame_origin{85, 56}; // every frame of scenes 1 and 2
constexpr Origin world_map_origin{70, 46};

// A rectangle of a 320-byte-wide picture (two corners, inclusive) and the screen position of
// its top-left pixel, as virtualscreen2 takes them. A run past column 319 goes on into the
// next row, in the picture and on the screen.
struct Cut {
    std::uint16_t x1, y1, x2, y2, screen_x, screen_y;
};
// Rows 1 to 64 of exd0 from column 1, so that each screen row ends with the first pixel of the
// next picture row.
constexpr Cut banner_strip{1, 1, 320, 64, 0, 60};
// Scene 3's three frames, cut from exd0 and shown in this order.
constexpr Cut psychic_frames[] = {
    {168, 68, 215, 197, 145, 40}, {267, 68, 320, 197, 148, 40}, {215, 68, 263, 197, 145, 40}};

} // namespace taviro
