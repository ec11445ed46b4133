#include "tools/interrupt.h"

namespace tools {
namespace {

volatile std::sig_atomic_t received =
    0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// Bit n: signal n was received once already.
volatile std::sig_atomic_t seen = 0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// A second signal of the same kind ends the process at once, as its default would: the handler
// puts the default back and raises it again (it is held until the handler returns). This is
// what SA_RESETHAND would do, done here: under ThreadSanitizer, which delivers a signal to the
// program only at its next call into the runtime, a handler reset on delivery was lost.
extern "C" void on_interrupt(int signal) {
    const auto bit = static_cast<std::sig_atomic_t>(1U << static_cast<unsigned>(signal));
    if ((seen & bit) != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        (void)sigaction(signal, &fallback, nullptr);
        (void)raise(signal);
        return;
    }
    seen = seen | bit;
    received = signal;
}

} // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    action.sa_flags = SA_RESTART;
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
