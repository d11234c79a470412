// TAVIRO, the intro: main plays the whole run and returns 0.
#pragma once

namespace taviro {

int main();
void demo();
void dhan1();
void dhan2();
void dhan3();
void dhan4();
void timestop();

} // namespace taviro
