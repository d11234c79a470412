// taviro-facts: the intro's data files, picture cuts and texts as JSON on standard output, for
// the build and the scripts that seed the fuzz targets and test the page.

#include "facts.h"

#include <iostream>

int main() {
    taviro::write_json(std::cout, taviro::intro_facts());
    std::cout.flush();
    return std::cout ? 0 : 1;
}
