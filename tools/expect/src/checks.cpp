#include "checks.h"

#include "tools/command_names.h"
#include "vtime/vtime.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

namespace tools::checks {
namespace {

using Why = std::optional<std::string>;

std::string span_text(trace::Nanoseconds from, trace::Nanoseconds to) {
    return fmt::format("{:.6f} to {:.6f} s", vtime::seconds(from), vtime::seconds(to));
}

class Pa8Edge final : public Check {
  public:
    Pa8Edge(bool level, trace::Nanoseconds from, trace::Nanoseconds to)
        : level_(level), from_(from), to_(to) {}

    Why see(const Seen& event) override {
        if (event.kind == Seen::Kind::Pa8 && (event.value != 0) == level_) {
            if (event.time >= from_ && event.time <= to_) {
                held_ = true;
            } else if (!first_) {
                first_ = event.time;
            }
        }
        return !held_ && event.time > to_ ? Why(missing()) : std::nullopt;
    }
    Why finish(const RunEnd& /*end*/) override { return held_ ? std::nullopt : Why(missing()); }

  private:
    [[nodiscard]] std::string missing() const {
        const std::string edge = level_ ? "rise" : "fall";
        return fmt::format("PA8 did not {} from {}{}", edge, span_text(from_, to_),
                           first_ ? fmt::format(" (it did at {})", time_text(*first_)) : "");
    }

    bool level_;
    trace::Nanoseconds from_;
    trace::Nanoseconds to_;
    bool held_ = false;
    std::optional<trace::Nanoseconds> first_; // the first such edge outside the span
};

class BytesAre final : public Check {
  public:
    BytesAre(trace::Nanoseconds from, trace::Nanoseconds to, uint8_t byte)
        : from_(from), to_(to), byte_(byte) {}

    Why see(const Seen& event) override {
        const bool inside = event.time >= from_ && event.time < to_;
        if (event.kind == Seen::Kind::Tx && inside) {
            any_ = true;
            if (event.value != byte_) {
                return fmt::format("byte {}, not {}", byte_text(static_cast<uint8_t>(event.value)),
                                   byte_text(byte_));
            }
        }
        return !any_ && event.time >= to_ ? Why(none()) : std::nullopt;
    }
    Why finish(const RunEnd& /*end*/) override { return any_ ? std::nullopt : Why(none()); }

  private:
    [[nodiscard]] std::string none() const { return "no byte sent from " + span_text(from_, to_); }

    trace::Nanoseconds from_;
    trace::Nanoseconds to_;
    uint8_t byte_;
    bool any_ = false;
};

class BytesAreCommands final : public Check {
  public:
    Why see(const Seen& event) override {
        if (event.kind == Seen::Kind::Tx && !is_command(static_cast<uint8_t>(event.value))) {
            return fmt::format("byte {}: not a command",
                               byte_text(static_cast<uint8_t>(event.value)));
        }
        return std::nullopt;
    }
    Why finish(const RunEnd& /*end*/) override { return std::nullopt; }
};

class Period final : public Check {
  public:
    Period(trace::Nanoseconds period, trace::Nanoseconds within)
        : period_(period), within_(within) {}

    Why see(const Seen& event) override {
        if (event.kind != Seen::Kind::Tx) {
            return std::nullopt;
        }
        const std::optional<trace::Nanoseconds> before = std::exchange(last_, event.time);
        ++bytes_;
        if (before && std::llabs(event.time - *before - period_) > within_) {
            return fmt::format("{:.3f} ms after the byte before, not {:.3f} +- {:.3f} ms",
                               static_cast<double>(event.time - *before) / 1e6,
                               static_cast<double>(period_) / 1e6,
                               static_cast<double>(within_) / 1e6);
        }
        return std::nullopt;
    }
    Why finish(const RunEnd& /*end*/) override {
        return bytes_ < 2 ? Why(fmt::format("{} byte(s) sent: no period", bytes_)) : std::nullopt;
    }

  private:
    trace::Nanoseconds period_;
    trace::Nanoseconds within_;
    std::optional<trace::Nanoseconds> last_;
    unsigned bytes_ = 0;
};

class NoHalt final : public Check {
  public:
    Why see(const Seen& event) override {
        return event.kind == Seen::Kind::Halt ? Why("the firmware halted in " + event.text)
                                              : std::nullopt;
    }
    Why finish(const RunEnd& /*end*/) override { return std::nullopt; }
};

class HaltIn final : public Check {
  public:
    explicit HaltIn(std::string function) : function_(std::move(function)) {}

    Why see(const Seen& /*event*/) override { return std::nullopt; }
    Why finish(const RunEnd& end) override {
        if (!end.halted_in) {
            return "the firmware did not halt";
        }
        return *end.halted_in == function_ ? std::nullopt
                                           : Why("the firmware halted in " + *end.halted_in);
    }

  private:
    std::string function_;
};

class Sensor final : public Check {
  public:
    explicit Sensor(std::string phrase) : phrase_(std::move(phrase)) {}

    Why see(const Seen& /*event*/) override { return std::nullopt; }
    Why finish(const RunEnd& end) override {
        return end.sensor.starts_with(phrase_) ? std::nullopt : Why("the sensor " + end.sensor);
    }
    [[nodiscard]] bool wants_sensor() const override { return true; }

  private:
    std::string phrase_;
};

class AccumulatorEnds final : public Check {
  public:
    AccumulatorEnds(bool front_back, int low, int high)
        : front_back_(front_back), low_(low), high_(high) {}

    Why see(const Seen& /*event*/) override { return std::nullopt; }
    Why finish(const RunEnd& end) override {
        const char* name = front_back_ ? "movFB" : "movLR";
        if (!end.last_state) {
            return fmt::format("no byte sent, so no {} to end with", name);
        }
        const int value = front_back_ ? end.last_state->movFB : end.last_state->movLR;
        return value >= low_ && value <= high_ ? std::nullopt
                                               : Why(fmt::format("{} ended at {}", name, value));
    }

  private:
    bool front_back_;
    int low_;
    int high_;
};

} // namespace

std::string byte_text(uint8_t byte) {
    return fmt::format("0x{:02X} {}", byte, command_name(byte));
}

std::string time_text(trace::Nanoseconds time) {
    return fmt::format("{:.6f} s", vtime::seconds(time));
}

std::unique_ptr<Check> pa8_edge(bool level, trace::Nanoseconds from, trace::Nanoseconds to) {
    return std::make_unique<Pa8Edge>(level, from, to);
}
std::unique_ptr<Check> bytes_are(trace::Nanoseconds from, trace::Nanoseconds to, uint8_t byte) {
    return std::make_unique<BytesAre>(from, to, byte);
}
std::unique_ptr<Check> bytes_are_commands() {
    return std::make_unique<BytesAreCommands>();
}
std::unique_ptr<Check> period(trace::Nanoseconds period, trace::Nanoseconds within) {
    return std::make_unique<Period>(period, within);
}
std::unique_ptr<Check> no_halt() {
    return std::make_unique<NoHalt>();
}
std::unique_ptr<Check> halt_in(std::string function) {
    return std::make_unique<HaltIn>(std::move(function));
}
std::unique_ptr<Check> sensor(std::string phrase) {
    return std::make_unique<Sensor>(std::move(phrase));
}
std::unique_ptr<Check> accumulator_ends(bool front_back, int low, int high) {
    return std::make_unique<AccumulatorEnds>(front_back, low, high);
}

} // namespace tools::checks
