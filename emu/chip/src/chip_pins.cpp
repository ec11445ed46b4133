// The chip's signals at its pins: a peripheral reaches the board only through a pin in
// alternate-function mode with its own AF number; elsewhere the line stays idle.
#include "emu/chip.h"
#include "pin_routing.h"

namespace emu {

bool Chip::reaches_pin(const chip::SignalPin& signal) {
    const PinConfig pin = models_->gpioa.pin(signal.pin);
    const chip::PinSetting setting{.moder = pin.mode, .af = pin.af, .open_drain = pin.otype == 1};
    for (const std::string& problem :
         {chip::unrouted(signal, setting), chip::push_pull_bus(signal, setting)}) {
        if (!problem.empty()) {
            warnings_.report(problem);
        }
    }
    return chip::routes(signal, setting);
}

bool Chip::i2c1_reaches_bus() {
    const bool scl = reaches_pin(chip::I2C1_SCL);
    const bool sda = reaches_pin(chip::I2C1_SDA);
    return scl && sda;
}

} // namespace emu
