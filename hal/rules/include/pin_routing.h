// What a run says about a signal's pin, in the same words on every runner: nothing when the pin
// routes the signal as the board needs it, otherwise what the board loses and which setting is
// wrong.
#pragma once

#include "chip_signals.h"

#include <string>

namespace chip {

// "radio line idle: USART2 TX is not routed to PA2 (PA2 is an output, not AF7)", or "" when the
// pin routes the signal.
std::string unrouted(const SignalPin& signal, const PinSetting& pin);
// "I2C1 SDA on PA10 is push-pull: a bus line must be open drain", or "" when it need not or is.
std::string push_pull_bus(const SignalPin& signal, const PinSetting& pin);

} // namespace chip
