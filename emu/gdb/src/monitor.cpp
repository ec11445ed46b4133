#include "emu/gdb/monitor.h"

#include <fmt/core.h>

namespace emu::gdb {
namespace {

constexpr double NS_PER_SECOND = 1e9;

constexpr std::string_view HELP =
    "reset, reset halt, reset init, reset run\n"
    "                   the whole board back to its reset state, halted at the reset vector,\n"
    "                   the motion from time 0 (continue runs it)\n"
    "halt               the core is halted whenever gdb has the prompt: nothing to do\n"
    "time               emulated time and the core clock in force\n"
    "help               this list\n";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::string monitor(std::string_view command, DebugTarget& target) {
    const std::string_view c = trimmed(command);
    // A probe's reset forms: the core stays halted here, since only gdb's continue runs it.
    if (c == "reset" || c == "reset halt" || c == "reset init" || c == "reset run") {
        if (const std::string refusal = target.reset(); !refusal.empty()) {
            return "no reset: " + refusal + "\n";
        }
        return c == "reset run" ? "board reset, core halted at the reset vector until continue\n"
                                : "board reset, core halted at the reset vector\n";
    }
    if (c == "halt") {
        return "the core is halted\n";
    }
    if (c == "time") {
        const Clock clock = target.clock();
        return fmt::format("emulated time {:.9f} s, core clock {} Hz\n",
                           static_cast<double>(clock.time_ns) / NS_PER_SECOND, clock.core_hz);
    }
    if (c == "help" || c.empty()) {
        return std::string(HELP);
    }
    return fmt::format("unknown command '{}'; monitor help lists the commands\n", c);
}

} // namespace emu::gdb
