// The chip's peripheral models and the exception unit that reads their SCB. Built at power-up
// and again at every system reset, so that every register and every model's state returns to
// its reset value; the core's memory and the board's wiring outlive them.
#pragma once

#include "emu/bus.h"
#include "emu/context.h"
#include "emu/cpu.h"
#include "emu/exceptions.h"
#include "emu/faults.h"
#include "emu/flash.h"
#include "emu/gpio.h"
#include "emu/i2c.h"
#include "emu/nvic.h"
#include "emu/pwr.h"
#include "emu/rcc.h"
#include "emu/scs.h"
#include "emu/usart.h"
#include "emu/usb.h"

namespace emu {

struct ChipModels {
    ChipModels(Context& ctx, const ChipFaults& faults, Cpu& cpu, Nvic& nvic);
    ChipModels(const ChipModels&) = delete;
    ChipModels& operator=(const ChipModels&) = delete;
    ChipModels(ChipModels&&) = delete;
    ChipModels& operator=(ChipModels&&) = delete;
    ~ChipModels() = default;

    // Maps every block at its address.
    void attach(Bus& bus);

    Scs scs;
    Rcc rcc;
    Pwr pwr;
    FlashInterface flash;
    GpioPort gpioa;
    GpioPort gpioh;
    I2cMaster i2c1;
    Usart usart2;
    UsbDevice usb;
    ExceptionUnit exceptions;
};

} // namespace emu
