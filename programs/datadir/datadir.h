// Where a program that plays the intro finds its data files. The intro reads them from the
// current directory, so the program chooses a folder and makes it the current one.
#pragma once

#include <filesystem>

namespace taviro {

// The folder named by the user when there is one; else the current directory when it holds
// any data file (a folder of them with some missing is the user's, to be told about); else the
// folder the program was built or installed with, found beside the executable (DIR/data in the
// build tree, DIR/../share/taviro once installed), so that a moved build or install still finds its
// own; else the current directory.
std::filesystem::path data_dir(const char* chosen = nullptr);

// Makes dir the current directory. When data files are missing there, says in one line on
// standard error which folder was used, every file missing from it and how to name another,
// so that the intro's own message about the first of them is understood. False, with a message,
// when the folder cannot be entered.
bool enter_data_dir(const std::filesystem::path& dir, const char* program);

} // namespace taviro
