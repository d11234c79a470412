// The browser display: the PC in a web page (programs/web/index.html), whose files are on its server.
#pragma once

namespace pc::browser {

// Copies the named files from beside the page into the current directory, before the program
// reads them.
void fetch_files(const char* const* names, int count);

} // namespace pc::browser
