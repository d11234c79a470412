// How SIGINT reaches the window, on each system.
#pragma once

namespace displays::window {

// Makes handler SIGINT's, so that the signal also wakes a wait in progress.
void catch_interrupts(void (*handler)(int));

} // namespace displays::window
