#include "interrupts.h"

#include <csignal>

namespace displays::window {

// Without SA_RESTART, so that the signal wakes a wait inside SDL.
void catch_interrupts(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace displays::window
