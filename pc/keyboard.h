// The keyboard buffer as the displays feed it; the program reads it with getch (pc.h).
#pragma once

namespace pc {

void key_push(int code);
bool key_waiting();
void keys_clear();

} // namespace pc
