/*
 * Judges a run's events against a list of expectations and keeps, for each one that breaks, the
 * reason and the events around it. The calls pa8, tx, halt, reset and end turn into Seen values
 * that go through see, which hands them to the checks that have not failed yet. At the end of the
 * run, finish gives the checks still unbroken a last chance to fail. An expectation and its entry
 * in broken_ share an index, and an expectation with a filled entry is not asked again, so its
 * first failure is the one reported.
 */
#include "tools/expectations.h"

#include "checks.h"
#include "tools/command_names.h"

#include <fmt/ostream.h>

#include <algorithm>
#include <utility>

namespace tools {
namespace {

// How many events the verdict shows before and after the one that broke an expectation.
constexpr std::size_t AROUND = 3;

std::string event_text(const Seen& event) {
    const std::string at = fmt::format("{:>14}  ", checks::time_text(event.time));
    switch (event.kind) {
    case Seen::Kind::Pa8:
        return at + (event.value != 0 ? "PA8 high" : "PA8 low");
    case Seen::Kind::Tx:
        return at + "byte " + checks::byte_text(static_cast<uint8_t>(event.value));
    case Seen::Kind::Halt:
        return at + "halt in " + event.text;
    case Seen::Kind::Reset:
        return at + "reset (" + event.text + ")";
    case Seen::Kind::End:
        break;
    }
    return at + "end of run";
}

} // namespace

Expectations::Expectations(std::vector<Expectation> expectations, std::string source)
    : expectations_(std::move(expectations)), source_(std::move(source)),
      broken_(expectations_.size()) {
    wants_sensor_ = std::any_of(expectations_.begin(), expectations_.end(),
                                [](const Expectation& e) { return e.check->wants_sensor(); });
}

void Expectations::pa8(trace::Nanoseconds time, bool level) {
    sensor_.pa8(time, level);
    see({.time = time, .kind = Seen::Kind::Pa8, .value = level ? 1 : 0});
}

void Expectations::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) {
    sensor_.tx(time, byte, bit_period);
    see({.time = time, .kind = Seen::Kind::Tx, .value = byte});
}

// Only the newest variables are kept, for finish to judge. They make no event, so they do not show
// among the lines around a failure.
void Expectations::variables(trace::Nanoseconds /*time*/, const trace::Variables& vars) {
    last_state_ = vars;
}

void Expectations::halt(trace::Nanoseconds time, std::string_view function) {
    // A later reset leaves this as it is, so finish gets the function of the last halt.
    halted_in_ = std::string(function);
    see({.time = time, .kind = Seen::Kind::Halt, .text = std::string(function)});
}

void Expectations::reset(trace::Nanoseconds time, std::string_view cause) {
    see({.time = time, .kind = Seen::Kind::Reset, .text = std::string(cause)});
}

// The end is the event at which what did not hold by then broke, with nothing after it.
void Expectations::end(trace::Nanoseconds time) {
    end_time_ = time;
    const Seen event{.time = time, .kind = Seen::Kind::End};
    see(event);
    // see has just stored the end's own text; left there, it would show both before the break and
    // as the break itself.
    recent_.pop_back();
    wanting_after_.clear();
    const RunEnd run_end{.time = time,
                         .halted_in = halted_in_,
                         .sensor = sensor_.describe(),
                         .last_state = last_state_};
    for (std::size_t n = 0; n < expectations_.size(); ++n) {
        if (!broken_[n]) {
            if (auto why = expectations_[n].check->finish(run_end)) {
                broke(n, std::move(*why), event_text(event));
            }
        }
    }
}

// The event goes to the broken expectations still waiting for what follows, then to the others.
void Expectations::see(const Seen& event) {
    const std::string text = event_text(event);
    // The list holds only indexes whose broken_ entry is filled. An index leaves it with its third
    // line. This step comes before the checks, so the event that breaks an expectation is not also
    // its first line after.
    std::erase_if(wanting_after_, [&](std::size_t n) {
        broken_[n]->after.push_back(text);
        return broken_[n]->after.size() == AROUND;
    });
    for (std::size_t n = 0; n < expectations_.size(); ++n) {
        if (!broken_[n]) {
            if (auto why = expectations_[n].check->see(event)) {
                broke(n, std::move(*why), text);
            }
        }
    }
    // Stored once the checks are done, so that broke copies only earlier events.
    recent_.push_back(text);
    if (recent_.size() > AROUND) {
        recent_.pop_front();
    }
}

// With events numbered from 1, a break at event 10 copies 7 to 9 here, and see adds 11 to 13
// later.
void Expectations::broke(std::size_t n, std::string why, const std::string& at) {
    broken_[n] = Broken{
        .why = std::move(why), .before = {recent_.begin(), recent_.end()}, .at = at, .after = {}};
    wanting_after_.push_back(n);
}

// True as well when there are no expectations.
bool Expectations::all_held() const {
    return std::none_of(broken_.begin(), broken_.end(),
                        [](const auto& broken) { return broken.has_value(); });
}

void Expectations::verdict(std::ostream& out) const {
    const auto held =
        static_cast<std::size_t>(std::count(broken_.begin(), broken_.end(), std::nullopt));
    fmt::print(out, "expectations: {} of {} held ({})\n", held, expectations_.size(), source_);
    for (std::size_t n = 0; n < expectations_.size(); ++n) {
        const Expectation& e = expectations_[n];
        fmt::print(out, "  {}  {}\n", broken_[n] ? "FAIL" : "pass", e.name());
        if (!broken_[n]) {
            continue;
        }
        // events ends its own lines, so no newline follows it here.
        fmt::print(out, "        {}\n{}", broken_[n]->why, broken_[n]->events("        "));
    }
}

std::string Expectations::Broken::events(const std::string& indent) const {
    std::string text;
    const auto add = [&](const char* mark, const std::string& line) {
        text.append(indent).append(mark).append(line).append("\n");
    };
    for (const std::string& line : before) {
        add("  ", line);
    }
    add("> ", at);
    for (const std::string& line : after) {
        add("  ", line);
    }
    return text;
}

} // namespace tools
