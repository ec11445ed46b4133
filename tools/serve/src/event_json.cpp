#include "serve/event_json.h"

#include "tools/json_string.h"

#include <fmt/format.h>

#include <cmath>

namespace serve {
namespace {

using tools::json_string;

// A rate as JSON: a number, or null where the firmware holds no finite value.
std::string number(float value) {
    return std::isfinite(value) ? fmt::format("{:.6g}", value) : "null";
}

} // namespace

void EventJson::pa8(trace::Nanoseconds time, bool level) {
    feed_.push(fmt::format(R"({{"event":"pa8","t":{},"level":{}}})", time, level ? 1 : 0));
}

void EventJson::band(trace::Nanoseconds time, const trace::Band& band) {
    feed_.push(
        fmt::format(R"({{"event":"band","t":{},"min_z":{},"max_z":{},"min_y":{},"max_y":{}}})",
                    time, band.min_z, band.max_z, band.min_y, band.max_y));
}

void EventJson::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds /*bit_period*/) {
    feed_.push(fmt::format(R"({{"event":"tx","t":{},"byte":{}}})", time, byte));
}

void EventJson::variables(trace::Nanoseconds time, const trace::Variables& vars) {
    feed_.push(fmt::format(R"({{"event":"variables","t":{},"gx":{},"gy":{},"gz":{},)"
                           R"("newzval":{},"newyval":{},"movFB":{},"movLR":{},"BV":{}}})",
                           time, number(vars.gx), number(vars.gy), number(vars.gz), vars.newzval,
                           vars.newyval, vars.movFB, vars.movLR, vars.BV));
}

void EventJson::halt(trace::Nanoseconds time, std::string_view function) {
    feed_.push(
        fmt::format(R"({{"event":"halt","t":{},"function":{}}})", time, json_string(function)));
}

void EventJson::reset(trace::Nanoseconds time, std::string_view cause) {
    feed_.push(fmt::format(R"({{"event":"reset","t":{},"cause":{}}})", time, json_string(cause)));
}

void EventJson::end(trace::Nanoseconds time) {
    feed_.push(fmt::format(R"({{"event":"end","t":{}}})", time));
}

} // namespace serve
