// The screen as a picture file, for any program on the library: what Ctrl+F5 in the window and
// the recorder's pages write.
#pragma once

#include <string>

namespace displays {

// Writes the screen as the VGA holds it now to path, replacing any file there: a 320 x 200 PNG
// of 8-bit palette indices, each pixel its byte of video memory at A000h, whose 256 palette
// entries are the DAC's registers, each 6-bit intensity widened to 8 bits (63 is 255). No wait
// is needed: it is what the next frame will show. Outside mode 13h (a program starts in text
// mode) nothing is written and the answer is false: setvmode(0x13) comes first.
// The picture is written under a temporary name in path's folder and renamed over path once
// whole, so that path never holds half a picture (a symbolic link there is replaced too); a
// device or FIFO there is written as it is. False, with the reason in *error when error is not
// null, if the file cannot be written; a partly written regular file is removed, and what path
// held stays.
bool write_screen_png(const std::string& path, std::string* error = nullptr);

} // namespace displays

// The name of the release before, kept for this one: pc::write_screen_png.
namespace pc {
using displays::write_screen_png;
} // namespace pc
