// How the library ends the program after a fatal error, for every routine that meets one.
#pragma once

#include <string>

// Text mode 3, the message on standard output, exit status 255.
[[noreturn]] void fatal_exit(const char* message);

// A picture or sprite whose header cannot be read ends the program at once with status 255,
// leaving the screen mode alone and printing nothing on standard output, as the original did.
// The one line on standard error, naming the file, is this port's own: it is all the user
// gets to go on.
[[noreturn]] void unreadable_picture_exit(const std::string& file);
