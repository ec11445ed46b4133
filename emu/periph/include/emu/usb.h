// The USB full-speed device cell, as far as a driver that resets it, sets device mode and
// disconnects touches it: CNTR (FRES, PDWN, interrupt masks), ISTR (write 0 to clear), DADDR,
// BTABLE, LPMCSR, BCDR with the D+ pull-up, the endpoint registers, and the packet memory.
#pragma once

#include "chip_peripherals.h"
#include "emu/context.h"
#include "emu/rcc.h"
#include "emu/register_block.h"

#include <array>

namespace emu {

inline constexpr uint32_t USB_BASE = chip::USB_BLOCK.base;
inline constexpr uint32_t USB_SIZE = chip::USB_BLOCK.size; // registers and the 1 KiB packet memory

class UsbDevice final : public RegisterBlock<UsbDevice> {
  public:
    UsbDevice(Context& context, const Rcc& rcc);

    [[nodiscard]] std::string_view name() const override { return chip::USB_BLOCK.name; }
    static Table registers();
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::USBFS); }

    [[nodiscard]] bool pull_up() const;
    [[nodiscard]] uint32_t cntr() const { return cntr_; }

  private:
    static constexpr size_t ENDPOINTS = 8;
    static constexpr size_t PMA_WORDS = 256;

    [[nodiscard]] uint32_t read_epr(uint32_t index) const;
    void write_epr(const WriteAccess& access);
    [[nodiscard]] uint32_t read_pma(uint32_t index) const;
    void write_pma(const WriteAccess& access);
    void write_cntr(const WriteAccess& access);
    void write_istr(const WriteAccess& access);
    void write_bcdr(const WriteAccess& access);
    void update_irq();

    Context& ctx_;
    const Rcc& rcc_;
    std::array<uint32_t, ENDPOINTS> epr_{};
    uint32_t cntr_ = 0;
    uint32_t istr_ = 0;
    uint32_t daddr_ = 0;
    uint32_t btable_ = 0;
    uint32_t lpmcsr_ = 0;
    uint32_t bcdr_ = 0;
    std::array<uint32_t, PMA_WORDS> pma_{};
};

} // namespace emu
