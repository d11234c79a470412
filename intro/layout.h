// Where the intro's pages come from: the data files it reads from the current directory.
#pragma once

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

} // namespace taviro
