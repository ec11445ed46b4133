#include "sim/warnings.h"

#include "internal.h"
#include "pin_routing.h"
#include "sim/gpio.h"
#include "stm32l4xx_hal.h"

#include <algorithm>

namespace sim {

namespace {

std::vector<std::string> list; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

constexpr uint32_t HAL_MODE_MODER = 0x3U;
constexpr uint32_t HAL_MODE_OPEN_DRAIN = 0x10U;

} // namespace

const std::vector<std::string>& warnings() {
    return list;
}

void detail::warn(std::string text) {
    if (std::ranges::find(list, text) == list.end()) {
        list.push_back(std::move(text));
    }
}

bool detail::reaches_pin(const chip::SignalPin& signal) {
    const Pin pin = sim::pin(Port::A, signal.pin);
    const chip::PinSetting setting{.moder = pin.mode & HAL_MODE_MODER,
                                   .af = pin.alternate,
                                   .open_drain = (pin.mode & HAL_MODE_OPEN_DRAIN) != 0U};
    for (std::string problem :
         {chip::unrouted(signal, setting), chip::push_pull_bus(signal, setting)}) {
        if (!problem.empty()) {
            warn(std::move(problem));
        }
    }
    return chip::routes(signal, setting);
}

void detail::reset_warnings() {
    list.clear();
}

} // namespace sim
