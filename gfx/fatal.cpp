/*
 * Both endings use std::exit, so stdio is flushed and exit handlers run before status 255 is
 * returned.
 */
#include "fatal.h"

#include "vga256.h"

#include <cstdio>
#include <cstdlib>

void fatal_exit(const char* message) {
    setvmode(3);
    std::printf("%s", message);
    std::exit(255);
}

void unreadable_picture_exit(const std::string& file) {
    std::fprintf(stderr, "%s: cannot read the picture header\n", file.c_str());
    std::exit(255);
}
