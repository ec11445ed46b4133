// The flash interface: the access control register (latency, prefetch, caches) as it reads
// back. Programming the flash is not modelled.
#pragma once

#include "emu/field.h"
#include "emu/register_block.h"

namespace emu {

inline constexpr uint32_t FLASH_IF_BASE = 0x40022000U;

class FlashInterface final : public RegisterBlock<FlashInterface> {
  public:
    FlashInterface() { reset_registers(); }

    [[nodiscard]] std::string_view name() const override { return "FLASH"; }
    static Table registers();

    [[nodiscard]] uint32_t latency() const;
    // The fewest wait states the flash needs at `hclk_hz` in regulator range `vos`.
    static uint32_t required_latency(uint32_t hclk_hz, uint32_t vos);

  private:
    uint32_t acr_ = 0;
};

} // namespace emu
