// The console's Ctrl+C reaches the handler on a thread of its own, which the key wait's look at
// the flag then sees.

#include "interrupts.h"

#include <csignal>

namespace displays::window {

void catch_interrupts(void (*handler)(int)) {
    std::signal(SIGINT, handler);
}

} // namespace displays::window
