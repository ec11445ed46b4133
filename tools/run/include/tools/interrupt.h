// SIGINT and SIGTERM (and SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, whose default would end the tool
// with its outputs half written) end a run at the virtual time it has reached, with complete
// outputs; the tool then ends with 128 + the signal's number. A second signal of the same kind ends
// the process at once, as it would without these handlers. SIGPIPE is ignored: an output whose
// reader has gone fails as a write, named, with its reason.
#pragma once

#include <csignal>
#include <string_view>

namespace tools {

void catch_interrupts();
// 0 until one of those signals came, then its number.
const volatile std::sig_atomic_t& interrupt_signal();
// "SIGINT", "SIGTERM", "SIGHUP", ...
std::string_view signal_name(int signal);

} // namespace tools
