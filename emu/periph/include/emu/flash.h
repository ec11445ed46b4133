// The flash interface: the access control register (latency, prefetch, caches) as it reads
// back. Programming the flash is not modelled.
#pragma once

#include "emu/peripheral.h"

namespace emu {

inline constexpr uint32_t FLASH_IF_BASE = 0x40022000U;

class FlashInterface final : public Peripheral {
  public:
    [[nodiscard]] std::string_view name() const override { return "FLASH"; }
    std::optional<uint32_t> read(uint32_t offset) override;
    bool write(uint32_t offset, uint32_t value, uint32_t lanes) override;

    [[nodiscard]] uint32_t latency() const { return acr_ & 7U; }
    // The fewest wait states the flash needs at `hclk_hz` in regulator range `vos`.
    static uint32_t required_latency(uint32_t hclk_hz, uint32_t vos);

  private:
    uint32_t acr_ = 0x00000600U;
};

} // namespace emu
