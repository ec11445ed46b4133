// PWR: the regulator range (VOS) with its VOSF settling flag, and the USB supply valid bit.
#pragma once

#include "emu/context.h"
#include "emu/peripheral.h"
#include "emu/rcc.h"

namespace emu {

inline constexpr uint32_t PWR_BASE = 0x40007000U;

class Pwr final : public Peripheral {
  public:
    Pwr(Context& context, const Rcc& rcc) : ctx_(context), rcc_(rcc) {}

    [[nodiscard]] std::string_view name() const override { return "PWR"; }
    std::optional<uint32_t> read(uint32_t offset) override;
    bool write(uint32_t offset, uint32_t value, uint32_t lanes) override;
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::PWR); }

    // VOS: 1 = Range 1, 2 = Range 2.
    [[nodiscard]] uint32_t vos() const { return (cr1_ >> 9) & 3U; }
    [[nodiscard]] bool usb_supply_valid() const { return (cr2_ & (1U << 10)) != 0; }

  private:
    Context& ctx_;
    const Rcc& rcc_;
    uint32_t cr1_ = 0x00000200U;
    uint32_t cr2_ = 0;
    uint32_t cr3_ = 0x00008000U;
    uint32_t cr4_ = 0;
    uint32_t sr2_ = 0;
    Scheduler::Id settle_event_ = 0;
};

} // namespace emu
