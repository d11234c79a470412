// The intro in a window.

#include "taviro.h"

int main() {
    return taviro::main();
}
