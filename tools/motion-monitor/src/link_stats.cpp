#include "monitor/link_stats.h"

#include "tools/command_names.h"

#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>

namespace monitor {
namespace {

constexpr double NS_PER_MS = 1e6;
constexpr double NS_PER_S = 1e9;
constexpr double PERCENT = 100.0;
constexpr trace::Nanoseconds PERIOD = 38'000'000;
constexpr trace::Nanoseconds LATE_PERIOD = 39'000'000;
constexpr trace::Nanoseconds HALF_MS = 500'000;

// 0 for a period near 38 ms, 1 near 39 ms, 2 for any other.
std::size_t period_class(trace::Nanoseconds period) {
    if (std::abs(period - PERIOD) < HALF_MS) {
        return 0;
    }
    return std::abs(period - LATE_PERIOD) < HALF_MS ? 1 : 2;
}

} // namespace

void LinkStats::add(trace::Nanoseconds time, uint8_t byte) {
    if (bytes_ == 0) {
        first_ = time;
    } else {
        const trace::Nanoseconds period = time - last_;
        longest_ = std::max(longest_, period);
        ++classes_.at(period_class(period));
        const auto periods = static_cast<double>(bytes_);
        const double deviation = static_cast<double>(period) - mean_;
        mean_ += deviation / periods;
        square_sum_ += deviation * (static_cast<double>(period) - mean_);
    }
    last_ = time;
    ++bytes_;
    ++counts_.at(std::min<std::size_t>(byte, CODES));
}

std::optional<double> LinkStats::bytes_per_second() const {
    if (bytes_ < 2 || last_ == first_) {
        return std::nullopt;
    }
    return static_cast<double>(bytes_ - 1) * NS_PER_S / static_cast<double>(last_ - first_);
}

std::optional<double> LinkStats::mean_period() const {
    return bytes_ < 2 ? std::nullopt : std::optional<double>(mean_);
}

std::optional<double> LinkStats::jitter() const {
    return bytes_ < 2
               ? std::nullopt
               : std::optional<double>(std::sqrt(square_sum_ / static_cast<double>(bytes_ - 1)));
}

std::optional<trace::Nanoseconds> LinkStats::longest_gap() const {
    return bytes_ < 2 ? std::nullopt : std::optional<trace::Nanoseconds>(longest_);
}

double LinkStats::share(uint8_t byte) const {
    return bytes_ == 0 ? 0.0
                       : static_cast<double>(counts_.at(std::min<std::size_t>(byte, CODES))) /
                             static_cast<double>(bytes_);
}

void LinkStats::print(std::ostream& out) const {
    fmt::print(out, "bytes         {}", bytes_);
    if (const auto rate = bytes_per_second()) {
        fmt::print(out, " in {:.3f} s, {:.2f} per second",
                   static_cast<double>(last_ - first_) / NS_PER_S, *rate);
    }
    fmt::print(out, "\n");
    if (bytes_ >= 2) {
        fmt::print(out, "period        mean {:.3f} ms, jitter {:.3f} ms, longest gap {:.3f} ms\n",
                   *mean_period() / NS_PER_MS, *jitter() / NS_PER_MS,
                   static_cast<double>(*longest_gap()) / NS_PER_MS);
        fmt::print(out, "periods       {} at 38 ms, {} at 39 ms (a late sensor read), {} other\n",
                   classes_[0], classes_[1], classes_[2]);
    }
    if (bytes_ == 0) {
        return;
    }
    for (std::size_t code = 0; code <= CODES; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        fmt::print(out, "{:14}{:13}  {:5.1f} %  ({})\n", code == 0 ? "codes" : "",
                   code < CODES ? tools::command_name(byte) : "not a command",
                   share(byte) * PERCENT, counts_.at(code));
    }
}

} // namespace monitor
