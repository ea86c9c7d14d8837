#include "host/linux/process_signals.h"

#include <signal.h>

// Sets SIGXFSZ to be ignored, with no other signals blocked.
void ignoreFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}
