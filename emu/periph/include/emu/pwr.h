// PWR: the regulator range (VOS) with its VOSF settling flag, and the USB supply valid bit.
#pragma once

#include "chip_peripherals.h"
#include "emu/context.h"
#include "emu/rcc.h"
#include "emu/register_block.h"

namespace emu {

inline constexpr uint32_t PWR_BASE = chip::PWR_BLOCK.base;

class Pwr final : public RegisterBlock<Pwr> {
  public:
    Pwr(Context& context, const Rcc& rcc);

    [[nodiscard]] std::string_view name() const override { return chip::PWR_BLOCK.name; }
    static Table registers();
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::PWR); }

    // VOS: 1 = Range 1, 2 = Range 2.
    [[nodiscard]] uint32_t vos() const;
    [[nodiscard]] bool usb_supply_valid() const;

  private:
    void write_cr1(const WriteAccess& access);

    Context& ctx_;
    const Rcc& rcc_;
    uint32_t cr1_ = 0;
    uint32_t cr2_ = 0;
    uint32_t cr3_ = 0;
    uint32_t cr4_ = 0;
    uint32_t sr2_ = 0;
    Scheduler::Id settle_event_ = 0;
};

} // namespace emu
