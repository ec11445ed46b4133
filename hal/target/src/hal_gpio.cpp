// Pin configuration and output levels.
#include "hal_gpio.h"
#include "gpio_regs.h"

static constexpr uint32_t GPIO_MODE_MODER_MASK = 0x3U;
static constexpr uint32_t GPIO_MODE_OD_SHIFT = 4U;

// Speed and output type matter only to a pin that drives; the function number only to one in
// alternate-function mode. The mode goes in last, so the pin starts with its final settings.
static void pin_init(GPIO_TypeDef* port, uint32_t pin, const GPIO_InitTypeDef& init) {
    const uint32_t mode = init.Mode & GPIO_MODE_MODER_MASK;
    if (mode == GPIO_MODER_OUTPUT || mode == GPIO_MODER_ALTERNATE) {
        reg::write(port->OSPEEDR, GPIO_OSPEEDR_OSPEED(pin), init.Speed);
        reg::write(port->OTYPER, GPIO_OTYPER_OT(pin), init.Mode >> GPIO_MODE_OD_SHIFT);
    }
    reg::write(port->PUPDR, GPIO_PUPDR_PUPD(pin), init.Pull);
    if (mode == GPIO_MODER_ALTERNATE) {
        volatile uint32_t& afr = pin < 8U ? port->AFRL : port->AFRH;
        reg::write(afr, GPIO_AFR_AFSEL(pin), init.Alternate);
    }
    reg::write(port->MODER, GPIO_MODER_MODE(pin), mode);
}

extern "C" {

void HAL_GPIO_Init(GPIO_TypeDef* GPIOx, GPIO_InitTypeDef* GPIO_Init) {
    if (GPIOx == nullptr || GPIO_Init == nullptr) {
        return;
    }
    for (uint32_t pin = 0; pin < GPIO_PINS; ++pin) {
        if ((GPIO_Init->Pin & (1U << pin)) != 0U) {
            pin_init(GPIOx, pin, *GPIO_Init);
        }
    }
}

// BSRR sets and clears in one write, without a read-modify-write of ODR.
void HAL_GPIO_WritePin(GPIO_TypeDef* GPIOx, uint16_t GPIO_Pin, GPIO_PinState PinState) {
    const uint32_t pins = GPIO_Pin;
    GPIOx->BSRR = PinState == GPIO_PIN_RESET ? pins << GPIO_BSRR_BR_SHIFT : pins;
}

} // extern "C"
