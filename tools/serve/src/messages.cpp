#include "serve/messages.h"

#include "devices/quoted.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

namespace serve {
namespace {

// Why `fields` do not fit the names allowed (each at most once, the required ones present);
// empty when they do.
std::string check_names(const Fields& fields, const std::set<std::string_view>& allowed,
                        const std::set<std::string_view>& required) {
    for (const auto& [name, value] : fields) {
        if (!allowed.contains(name)) {
            return "unknown field " + devices::quoted(name);
        }
        if (fields.count(name) > 1) {
            return "field " + devices::quoted(name) + " given twice";
        }
    }
    for (const std::string_view name : required) {
        if (!fields.contains(std::string(name))) {
            return "field " + std::string(name) + " missing";
        }
    }
    return {};
}

std::string value_of(const Fields& fields, const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

// A finite number within [low, high], or why not.
std::variant<double, std::string> number(const Fields& fields, const std::string& name, double low,
                                         double high) {
    const std::string text = value_of(fields, name);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return name + ": not a finite number: " + devices::quoted(text);
    }
    if (value < low || value > high) {
        return name + ": out of range: " + devices::quoted(text);
    }
    return value;
}

std::optional<Speed> speed_named(std::string_view text) {
    if (text == "1") {
        return Speed::RealTime;
    }
    if (text == "10") {
        return Speed::TenTimes;
    }
    if (text == "max") {
        return Speed::Max;
    }
    return std::nullopt;
}

std::variant<Control, std::string> parse_speed(const Fields& fields) {
    const std::string text = value_of(fields, "speed");
    if (const auto speed = speed_named(text)) {
        return Control{.action = Control::Action::SetSpeed, .speed = *speed};
    }
    return "speed: not 1, 10 or max: " + devices::quoted(text);
}

} // namespace

std::variant<Control, std::string> parse_control(const Fields& fields) {
    const std::string action = value_of(fields, "action");
    const bool speed = action == "speed";
    const std::set<std::string_view> names = speed ? std::set<std::string_view>{"action", "speed"}
                                                   : std::set<std::string_view>{"action"};
    if (auto error = check_names(fields, names, names); !error.empty()) {
        return error;
    }
    if (speed) {
        return parse_speed(fields);
    }
    if (action == "pause") {
        return Control{.action = Control::Action::Pause};
    }
    if (action == "resume") {
        return Control{.action = Control::Action::Resume};
    }
    if (action == "restart") {
        return Control{.action = Control::Action::Restart};
    }
    return "action: not pause, resume, restart or speed: " + devices::quoted(action);
}

std::variant<Motion, std::string> parse_motion(const Fields& fields) {
    if (auto error = check_names(fields, {"x", "y", "z", "noise", "bias"}, {"x", "y", "z"});
        !error.empty()) {
        return error;
    }
    Motion motion;
    const struct {
        const char* name;
        double* value;
        double low;
        double high;
    } wanted[] = {{"x", &motion.rates.x, -MAX_RATE, MAX_RATE},
                  {"y", &motion.rates.y, -MAX_RATE, MAX_RATE},
                  {"z", &motion.rates.z, -MAX_RATE, MAX_RATE},
                  {"noise", &motion.noise, 0.0, MAX_NOISE},
                  {"bias", &motion.bias, -MAX_RATE, MAX_RATE}};
    for (const auto& field : wanted) {
        if (!fields.contains(field.name)) {
            continue;
        }
        auto value = number(fields, field.name, field.low, field.high);
        if (auto* error = std::get_if<std::string>(&value)) {
            return *error;
        }
        *field.value = std::get<double>(value);
    }
    return motion;
}

} // namespace serve
