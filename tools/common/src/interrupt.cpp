#include "tools/interrupt.h"

namespace tools {
namespace {

volatile std::sig_atomic_t received =
    0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void on_interrupt(int signal) {
    received = signal;
}

} // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) {
        (void)sigaction(signal, &action, nullptr);
    }
    // A reader that goes away makes the write fail with its reason instead of ending the run.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

const volatile std::sig_atomic_t& interrupt_signal() {
    return received;
}

std::string_view signal_name(int signal) {
    return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

} // namespace tools
