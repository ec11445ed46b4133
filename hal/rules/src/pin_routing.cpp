#include "pin_routing.h"

#include <fmt/format.h>

namespace chip {

namespace {

std::string pin_name(const SignalPin& signal) {
    return fmt::format("P{}{}", signal.port, signal.pin);
}

std::string setting(const PinSetting& pin) {
    switch (pin.moder) {
    case MODER_INPUT:
        return "an input";
    case MODER_OUTPUT:
        return "an output";
    case MODER_ALTERNATE:
        return fmt::format("AF{}", pin.af);
    default:
        return "analog";
    }
}

} // namespace

std::string unrouted(const SignalPin& signal, const PinSetting& pin) {
    if (routes(signal, pin)) {
        return "";
    }
    const std::string name = pin_name(signal);
    return fmt::format("{}: {} is not routed to {} ({} is {}, not AF{})", signal.line,
                       signal.signal, name, name, setting(pin), signal.af);
}

std::string push_pull_bus(const SignalPin& signal, const PinSetting& pin) {
    if (!signal.open_drain || pin.open_drain || !routes(signal, pin)) {
        return "";
    }
    return fmt::format("{} on {} is push-pull: a bus line must be open drain", signal.signal,
                       pin_name(signal));
}

} // namespace chip
