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
    // Every signal whose default would end the tool with its outputs half written (SIGHUP when
    // the terminal closes, SIGUSR1, SIGUSR2, SIGALRM) ends the run as SIGTERM does.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM}) {
        (void)sigaction(signal, &action, nullptr);
    }
    // A reader that goes away makes the write fail with its reason instead of ending the run.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

const volatile std::sig_atomic_t& interrupt_signal() {
    return received;
}

std::string_view signal_name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGUSR1:
        return "SIGUSR1";
    case SIGUSR2:
        return "SIGUSR2";
    case SIGALRM:
        return "SIGALRM";
    default:
        return "SIGINT";
    }
}

} // namespace tools
