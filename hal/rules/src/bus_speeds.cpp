#include "bus_speeds.h"

#include <cmath>
#include <fmt/format.h>

namespace chip {

namespace {

constexpr double PS_PER_US = 1e6;
constexpr double PS_PER_S = 1e12;

// The I2C bus standard's least SCL low and high phases, by mode.
struct ModeLimits {
    const char* mode;
    uint64_t low_ps;
    uint64_t high_ps;
};
constexpr ModeLimits STANDARD{"Standard mode", 4'700'000U, 4'000'000U};
constexpr ModeLimits FAST{"Fast mode", 1'300'000U, 600'000U};

std::string us(uint64_t ps) {
    return fmt::format("{:.3g} us", static_cast<double>(ps) / PS_PER_US);
}

} // namespace

std::vector<std::string> i2c_speed_problems(uint64_t period, uint64_t low) {
    std::vector<std::string> out;
    if (period == 0 || low > period) {
        return out;
    }
    const uint64_t high = period - low;
    const double hz = PS_PER_S / static_cast<double>(period);
    if (hz > static_cast<double>(SENSOR_SCL_MAX_HZ)) {
        out.push_back(fmt::format("I2C1 SCL {:.0f} kHz above the MPU-6050's 400 kHz", hz / 1e3));
        return out;
    }
    const ModeLimits& limits = hz > static_cast<double>(STANDARD_MODE_MAX_HZ) ? FAST : STANDARD;
    if (low < limits.low_ps) {
        out.push_back(fmt::format("I2C1 SCL low {}, {} needs at least {}", us(low), limits.mode,
                                  us(limits.low_ps)));
    }
    if (high < limits.high_ps) {
        out.push_back(fmt::format("I2C1 SCL high {}, {} needs at least {}", us(high), limits.mode,
                                  us(limits.high_ps)));
    }
    return out;
}

std::string uart_speed_problem(uint64_t bit_ps) {
    if (bit_ps == 0) {
        return "";
    }
    const double baud = PS_PER_S / static_cast<double>(bit_ps);
    const double error = (baud - RADIO_BAUD) / RADIO_BAUD;
    if (std::fabs(error) <= RECEIVER_TOLERANCE) {
        return "";
    }
    return fmt::format("USART2 at {:.0f} baud, {:.1f} % from the radio's {}: a receiver "
                       "tolerates about 3.75 %",
                       baud, std::fabs(error) * 100.0, RADIO_BAUD);
}

} // namespace chip
