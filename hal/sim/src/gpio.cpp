// GPIO ports A and H. A port whose bus clock is off ignores writes, with a warning. PA8's driven
// level is recorded each time it changes.
#include "sim/gpio.h"

#include "clock_gates.h"
#include "internal.h"
#include "sim/clock.h"
#include "stm32l4xx_hal.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace sim {

namespace {

constexpr unsigned PINS = 16U;
constexpr uint32_t MODER_MASK = 0x3U;
constexpr uint32_t MODER_OUTPUT = 0x1U;
constexpr uint32_t MODER_ALTERNATE = 0x2U;
constexpr unsigned PA8 = 8U;

using PortPins = std::array<Pin, PINS>;

// Port A at reset: PA13 (SWDIO), PA14 (SWCLK) and PA15 (JTDI) serve the debug port, the rest
// are analog.
PortPins port_a_at_reset() {
    PortPins pins{};
    pins.fill(Pin{.mode = GPIO_MODE_ANALOG});
    pins.at(13) =
        Pin{.mode = GPIO_MODE_AF_PP, .pull = GPIO_PULLUP, .speed = GPIO_SPEED_FREQ_VERY_HIGH};
    pins.at(14) = Pin{.mode = GPIO_MODE_AF_PP, .pull = GPIO_PULLDOWN};
    pins.at(15) = Pin{.mode = GPIO_MODE_AF_PP, .pull = GPIO_PULLUP};
    return pins;
}

// Port H at reset: PH0 and PH1 analog, the rest inputs.
PortPins port_h_at_reset() {
    PortPins pins{};
    pins.at(0).mode = GPIO_MODE_ANALOG;
    pins.at(1).mode = GPIO_MODE_ANALOG;
    return pins;
}

struct Ports {
    PortPins a = port_a_at_reset();
    PortPins h = port_h_at_reset();
    std::optional<bool> pa8_driven; // the level PA8 drives as an output, if it does
    std::vector<LevelChange> pa8_changes;
};

Ports ports; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The pins of a port, or none (and a warning) while its clock is off.
PortPins* clocked(GPIO_TypeDef* port) {
    const uint32_t enabled = clock_tree().ahb2enr;
    if (port != GPIOA && port != GPIOH) {
        throw std::invalid_argument("GPIO port not modelled");
    }
    const bool a = port == GPIOA;
    if ((enabled & (a ? RCC_AHB2ENR_GPIOAEN : RCC_AHB2ENR_GPIOHEN)) == 0U) {
        detail::warn(chip::unclocked(a ? chip::GPIOA_BLOCK.name : chip::GPIOH_BLOCK.name));
        return nullptr;
    }
    return a ? &ports.a : &ports.h;
}

void follow_pa8() {
    const Pin& pa8 = ports.a.at(PA8);
    const std::optional<bool> driven =
        (pa8.mode & MODER_MASK) == MODER_OUTPUT ? std::optional<bool>(pa8.latch) : std::nullopt;
    if (driven && driven != ports.pa8_driven) {
        const LevelChange change{now(), *driven};
        ports.pa8_changes.push_back(change);
        detail::notify([change](trace::Sink& s) { s.pa8(change.time, change.level); });
    }
    ports.pa8_driven = driven;
}

template <typename Change> void for_pins(GPIO_TypeDef* port, uint32_t mask, Change change) {
    PortPins* pins = clocked(port);
    if (pins == nullptr) {
        return;
    }
    for (unsigned i = 0; i < PINS; ++i) {
        if ((mask & (1U << i)) != 0U) {
            change(pins->at(i));
        }
    }
    follow_pa8();
}

} // namespace

bool Pin::driven() const {
    const uint32_t moder = mode & MODER_MASK;
    return moder == MODER_OUTPUT || moder == MODER_ALTERNATE;
}

Pin pin(Port port, unsigned index) {
    return (port == Port::A ? ports.a : ports.h).at(index);
}

const std::vector<LevelChange>& pa8_changes() {
    return ports.pa8_changes;
}

void detail::reset_gpio() {
    ports = Ports{};
}

} // namespace sim

extern "C" {

void HAL_GPIO_Init(GPIO_TypeDef* GPIOx, GPIO_InitTypeDef* GPIO_Init) {
    const GPIO_InitTypeDef init = *GPIO_Init;
    sim::for_pins(GPIOx, init.Pin, [&init](sim::Pin& pin) {
        pin.mode = init.Mode;
        pin.pull = init.Pull;
        pin.speed = init.Speed;
        pin.alternate = init.Alternate;
    });
}

void HAL_GPIO_WritePin(GPIO_TypeDef* GPIOx, uint16_t GPIO_Pin, GPIO_PinState PinState) {
    sim::for_pins(GPIOx, GPIO_Pin,
                  [PinState](sim::Pin& pin) { pin.latch = PinState == GPIO_PIN_SET; });
}

} // extern "C"
