/*
 * Checks a run against a stored event log, row by row in step with the run. Each event that has a
 * row takes exactly one row from the file and must match it in signal and value, and in time
 * within the tolerance. There is no search for a later match, so a missing or extra event shows as
 * a difference at the next row. finish then looks for a row the run did not reach. A malformed row
 * sets why_, which stops further reading and becomes the reason given.
 */
#include "tools/golden_log.h"

#include "checks.h"
#include "devices/quoted.h"
#include "tools/errors.h"
#include "vtime/vtime.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace tools {
namespace {

constexpr std::string_view HEADER = "time_ns,signal,value";
constexpr std::size_t LONGEST_ROW = 4096;

struct Row {
    trace::Nanoseconds time = 0;
    std::string signal;
    std::string value;
};

// A run's event as its log row would have it, or nullopt for one that has no row.
std::optional<Row> row_of(const Seen& event) {
    switch (event.kind) {
    case Seen::Kind::Pa8:
        return Row{event.time, "pa8", std::to_string(event.value)};
    case Seen::Kind::Tx:
        // Values are compared as text, so a byte is spelled in decimal: 0x41 matches a row with
        // 65, not 0x41 or 065.
        return Row{event.time, "tx", std::to_string(event.value)};
    case Seen::Kind::Halt:
        return Row{event.time, "halt", event.text};
    case Seen::Kind::Reset:
        return Row{event.time, "reset", event.text};
    case Seen::Kind::End:
        break;
    }
    return std::nullopt;
}

std::string row_text(const Row& row) {
    return fmt::format("{},{},{}", row.time, row.signal, row.value);
}

class GoldenLog final : public Check {
  public:
    GoldenLog(const std::filesystem::path& file, trace::Nanoseconds tolerance)
        : name_(file.string()), in_(file), tolerance_(tolerance) {
        std::string header;
        if (!in_ || !std::getline(in_, header)) {
            throw InputError("cannot read " + name_);
        }
        // The whole line must be equal, so a carriage return at its end is refused too.
        if (header != HEADER) {
            throw InputError(name_ + ": not an event log (its header is " +
                             devices::quoted(header) + ")");
        }
    }

    std::optional<std::string> see(const Seen& event) override {
        const std::optional<Row> got = row_of(event);
        if (!got) {
            return std::nullopt;
        }
        const std::optional<Row> wanted = next();
        if (!wanted) {
            // next gives nothing both for a malformed row and at the end of the file; why_ tells
            // the two apart.
            return why_ ? why_
                        : fmt::format("a row after the stored log's last: {}", row_text(*got));
        }
        // The tolerance is inclusive: with 1000, a row 1000 ns off passes and one 1001 ns off
        // fails.
        if (wanted->signal != got->signal || wanted->value != got->value ||
            std::llabs(wanted->time - got->time) > tolerance_) {
            return fmt::format("row {} is {}, the stored log's {}", row_, row_text(*got),
                               row_text(*wanted));
        }
        return std::nullopt;
    }
    std::optional<std::string> finish(const RunEnd& /*end*/) override {
        if (const std::optional<Row> left = next()) {
            return fmt::format("the run ended before the stored log's row {}: {}", row_,
                               row_text(*left));
        }
        // Empty when the file ended with the run, set when the row just read was malformed.
        return why_;
    }

  private:
    // The stored log's next row; nullopt at its end, or at a row that is none (why_ says).
    std::optional<Row> next() {
        std::string line;
        if (why_ || !std::getline(in_, line)) {
            return std::nullopt;
        }
        ++row_;
        Row row;
        const std::size_t first = line.find(',');
        // For "12,pa8,1" the commas are at 2 and 6. With no comma, first + 1 wraps to 0 and this
        // search finds none either, so the row is refused below.
        const std::size_t second = line.find(',', first + 1);
        const std::string_view time = std::string_view(line).substr(0, first);
        const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), row.time);
        // The number must fill its field, so "12x" and an empty time are refused.
        if (line.size() > LONGEST_ROW || second == std::string::npos || error != std::errc{} ||
            end != time.data() + time.size()) {
            why_ = fmt::format("{}: row {} is no log row: {}", name_, row_, devices::quoted(line));
            return std::nullopt;
        }
        row.signal = line.substr(first + 1, second - first - 1);
        // The value is the rest of the line, further commas included.
        row.value = line.substr(second + 1);
        return row;
    }

    std::string name_;
    std::ifstream in_;
    trace::Nanoseconds tolerance_;
    unsigned row_ = 1; // the header's
    std::optional<std::string> why_;
};

} // namespace

// The file is opened and its header checked here, so a bad log throws InputError before any event
// is compared.
Expectation golden_log(const std::filesystem::path& file, trace::Nanoseconds tolerance) {
    const std::string text = tolerance == 0
                                 ? fmt::format("the event log is {}", file.string())
                                 : fmt::format("the event log is {}, each time within {} us",
                                               file.string(), tolerance / 1000);
    return {.line = 0, .text = text, .check = std::make_unique<GoldenLog>(file, tolerance)};
}

} // namespace tools
