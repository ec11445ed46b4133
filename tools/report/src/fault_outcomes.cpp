#include "tools/fault_outcomes.h"

#include "tools/command_names.h"
#include "vtime/vtime.h"

#include <fmt/format.h>

#include <algorithm>

namespace tools {

void FaultOutcomes::byte(trace::Nanoseconds time, uint8_t byte) {
    if (!runs_.empty() && runs_.back().byte == byte) {
        runs_.back().last = time;
        return;
    }
    runs_.push_back({time, time, byte});
}

// The bytes sent in [from, to): the code before `from` kept, another taken, or none at all.
std::string FaultOutcomes::outcome(trace::Nanoseconds from, trace::Nanoseconds to,
                                   bool to_the_end) const {
    const double span = vtime::seconds(to - from);
    const std::string rest = to_the_end ? fmt::format("the remaining {:.3f} s", span)
                                        : fmt::format("the {:.3f} s until the next fault", span);
    const auto in_window = [from, to](const Run& run) {
        return run.last >= from && run.start < to;
    };
    const auto first = std::find_if(runs_.begin(), runs_.end(), in_window);
    if (first == runs_.end()) {
        return "no byte followed in " + rest;
    }
    // The code in force at the fault: the last one sent before it.
    const auto before = std::find_if(std::make_reverse_iterator(first + 1), runs_.rend(),
                                     [from](const Run& run) { return run.start < from; });
    const uint8_t held = before != runs_.rend() ? before->byte : first->byte;
    const auto change = std::find_if(first, runs_.end(), [&](const Run& run) {
        return run.start >= from && run.start < to && run.byte != held;
    });
    if (change == runs_.end()) {
        return fmt::format("the command stayed {} for {}", command_name(held), rest);
    }
    return fmt::format("the command became {} at {:.3f} s", command_name(change->byte),
                       vtime::seconds(change->start));
}

std::vector<std::string> FaultOutcomes::lines(const std::vector<devices::Fault>& faults,
                                              trace::Nanoseconds end) const {
    std::vector<std::string> lines;
    for (std::size_t n = 0; n < faults.size() && faults[n].time < end; ++n) {
        const bool last = n + 1 == faults.size() || faults[n + 1].time >= end;
        const trace::Nanoseconds to = last ? end : faults[n + 1].time;
        lines.push_back(fmt::format("{} at {:.3f} s: {}", devices::fault_words(faults[n]),
                                    vtime::seconds(faults[n].time),
                                    outcome(faults[n].time, to, last)));
    }
    return lines;
}

} // namespace tools
