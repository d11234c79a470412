// The keyboard buffer: the displays put key codes in, getch takes them out one at a time, so
// keys typed ahead wait for later reads.

#include "keyboard.h"

#include "display.h"

#include <deque>

namespace pc {
namespace {

std::deque<int>& buffer() {
    static std::deque<int> keys;
    return keys;
}

} // namespace

int getch() {
    // Asked even with a key typed ahead, so that a display that tells of each wait hears of all.
    display::wait_for_key();
    int code = buffer().front();
    buffer().pop_front();
    return code;
}

void key_push(int code) {
    buffer().push_back(code);
}
bool key_waiting() {
    return !buffer().empty();
}
void keys_clear() {
    buffer().clear();
}

} // namespace pc
