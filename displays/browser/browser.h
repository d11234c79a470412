// The browser display: the PC in a web page (programs/web/index.html), whose files are on its
// server.
#pragma once

namespace displays::browser {

// Starts copying the named files from beside the page into the current directory; opening one
// waits for it.
void fetch_files(const char* const* names, int count);

} // namespace displays::browser
