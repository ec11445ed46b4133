#include "emu/chip_models.h"

namespace emu {

namespace {

// The address space of each peripheral on the APB and AHB buses.
constexpr uint32_t BLOCK_SIZE = 0x400;

} // namespace

ChipModels::ChipModels(Context& ctx, const ChipFaults& faults, Cpu& cpu, Nvic& nvic)
    : scs(ctx), rcc(ctx, faults), pwr(ctx, rcc), flash(ctx),
      gpioa(ctx, rcc, 'A', enable::GPIOA, GPIOA_RESET),
      gpioh(ctx, rcc, 'H', enable::GPIOH, GPIOH_RESET), i2c1(ctx, rcc, faults), usart2(ctx, rcc),
      usb(ctx, rcc), exceptions(cpu, nvic, scs) {}

void ChipModels::attach(Bus& bus) {
    scs.attach(bus);
    bus.attach(RCC_BASE, BLOCK_SIZE, rcc);
    bus.attach(PWR_BASE, BLOCK_SIZE, pwr);
    bus.attach(FLASH_IF_BASE, BLOCK_SIZE, flash);
    bus.attach(GPIOA_BASE, BLOCK_SIZE, gpioa);
    bus.attach(GPIOH_BASE, BLOCK_SIZE, gpioh);
    bus.attach(I2C1_BASE, BLOCK_SIZE, i2c1);
    bus.attach(USART2_BASE, BLOCK_SIZE, usart2);
    bus.attach(USB_BASE, USB_SIZE, usb);
}

} // namespace emu
