#include "arguments.h"

namespace taviro {

// Taken as they are: a POSIX program's arguments are bytes, UTF-8 in any UTF-8 locale.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

} // namespace taviro
