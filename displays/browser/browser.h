// The browser display: the PC in a web page (displays/browser/page/, or the intro's own page),
// whose files are on its server. A file the program opens comes from beside the page, by the
// last part of its name, into the place the program named, as it is first opened.
#pragma once

namespace displays::browser {

// Starts copying the named files from beside the page ahead of their first opens; opening one
// waits for it.
void fetch_files(const char* const* names, int count);

} // namespace displays::browser
