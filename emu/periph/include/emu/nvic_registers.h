// The NVIC's registers: the set-enable, clear-enable, set-pending, clear-pending and active
// bits of the interrupt lines, their priority bytes, and the software trigger. The state they
// show is the exception model's (nvic.h).
#pragma once

#include "emu/context.h"
#include "emu/register_block.h"

namespace emu {

inline constexpr uint32_t NVIC_BASE = 0xE000E100U;
inline constexpr uint32_t NVIC_SIZE = 0x400U;
inline constexpr uint32_t NVIC_STIR_OFFSET = 0xE00U; // at 0xE000EF00, apart from the rest
inline constexpr uint32_t NVIC_STIR_SIZE = 4;

class NvicRegisters final : public RegisterBlock<NvicRegisters> {
  public:
    explicit NvicRegisters(Context& context) : ctx_(context) {}

    [[nodiscard]] std::string_view name() const override { return "NVIC"; }
    static Table registers();

  private:
    // A word of bits, one per interrupt line from line 32 * index.
    template <bool (Nvic::*state)(int) const>
    [[nodiscard]] uint32_t read_lines(uint32_t index) const;
    // Calls `change` for every line whose bit is set in the write.
    template <class Change> void for_lines(const WriteAccess& access, Change change);
    void write_iser(const WriteAccess& access);
    void write_icer(const WriteAccess& access);
    void write_ispr(const WriteAccess& access);
    void write_icpr(const WriteAccess& access);
    [[nodiscard]] uint32_t read_ipr(uint32_t index) const;
    void write_ipr(const WriteAccess& access);
    void write_stir(const WriteAccess& access);

    Context& ctx_;
};

} // namespace emu
