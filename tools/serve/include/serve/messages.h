// The messages a page sends, as the form fields of a POST, checked before anything is done with
// them: POST /control `action` pause | resume | restart, or speed with `speed` 1 | 10 | max; POST
// /motion `x`, `y`, `z` (°/s, each within ±MAX_RATE) and optionally `noise` (0 to MAX_NOISE) and
// `bias` (within ±MAX_RATE). A field the message does not know, a field twice, one missing and a
// value that is not a finite number in range are refused, with the reason.
#pragma once

#include "serve/steering.h"

#include <map>
#include <string>
#include <variant>

namespace serve {

using Fields = std::multimap<std::string, std::string>;

inline constexpr double MAX_RATE = 2000.0; // °/s, the sensor's range
inline constexpr double MAX_NOISE = 100.0; // °/s

struct Control {
    enum class Action { Pause, Resume, Restart, SetSpeed };
    Action action;
    Speed speed = Speed::RealTime; // of SetSpeed
    friend bool operator==(const Control&, const Control&) = default;
};

// The message, or why it is refused.
std::variant<Control, std::string> parse_control(const Fields& fields);
std::variant<Motion, std::string> parse_motion(const Fields& fields);

} // namespace serve
