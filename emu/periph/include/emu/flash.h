// The flash interface: the access control register (latency, prefetch, caches) as it reads
// back. Programming the flash is not modelled.
#pragma once

#include "chip_peripherals.h"
#include "emu/context.h"
#include "emu/field.h"
#include "emu/register_block.h"

namespace emu {

inline constexpr uint32_t FLASH_IF_BASE = chip::FLASH_BLOCK.base;

class FlashInterface final : public RegisterBlock<FlashInterface> {
  public:
    explicit FlashInterface(Context& context) : ctx_(context) { reset_registers(); }

    [[nodiscard]] std::string_view name() const override { return chip::FLASH_BLOCK.name; }
    static Table registers();

    [[nodiscard]] uint32_t latency() const;

  private:
    void acr_written() { ctx_.clock_settings_changed(); }

    Context& ctx_;
    uint32_t acr_ = 0;
};

} // namespace emu
