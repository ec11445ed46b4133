// The USB full-speed device cell, as far as a driver that resets it, sets device mode and
// disconnects touches it: CNTR (FRES, PDWN, interrupt masks), ISTR (write 0 to clear), DADDR,
// BTABLE, LPMCSR, BCDR with the D+ pull-up, the endpoint registers, and the packet memory.
#pragma once

#include "emu/context.h"
#include "emu/peripheral.h"
#include "emu/rcc.h"

#include <array>

namespace emu {

inline constexpr uint32_t USB_BASE = 0x40006800U;
inline constexpr uint32_t USB_SIZE = 0x800U; // registers and the 1 KiB packet memory

class UsbDevice final : public Peripheral {
  public:
    UsbDevice(Context& context, const Rcc& rcc) : ctx_(context), rcc_(rcc) {}

    [[nodiscard]] std::string_view name() const override { return "USB"; }
    std::optional<uint32_t> read(uint32_t offset) override;
    bool write(uint32_t offset, uint32_t value, uint32_t lanes) override;
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::USBFS); }

    [[nodiscard]] bool pull_up() const { return (bcdr_ & (1U << 15)) != 0; }
    [[nodiscard]] uint32_t cntr() const { return cntr_; }

  private:
    void update_irq();

    Context& ctx_;
    const Rcc& rcc_;
    std::array<uint32_t, 8> epr_{};
    uint32_t cntr_ = 0x0003U;
    uint32_t istr_ = 0;
    uint32_t daddr_ = 0;
    uint32_t btable_ = 0;
    uint32_t lpmcsr_ = 0;
    uint32_t bcdr_ = 0;
    std::array<uint32_t, 256> pma_{};
};

} // namespace emu
