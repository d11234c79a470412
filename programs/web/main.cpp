// The intro in a web page.

#include "browser.h"
#include "layout.h"
#include "taviro.h"

#include <cstdlib>
#include <iterator>

int main() {
    displays::browser::fetch_files(taviro::data_files,
                                   static_cast<int>(std::size(taviro::data_files)));
    // main has slept on the browser's event loop and is no longer called from the page: its
    // return value would be lost, so the intro ends through exit, as its errors do.
    std::exit(taviro::main());
}
