// A memory-mapped register block as the bus sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace emu {

class Peripheral {
  public:
    Peripheral() = default;
    Peripheral(const Peripheral&) = delete;
    Peripheral& operator=(const Peripheral&) = delete;
    Peripheral(Peripheral&&) = delete;
    Peripheral& operator=(Peripheral&&) = delete;
    virtual ~Peripheral() = default;

    [[nodiscard]] virtual std::string_view name() const = 0;
    // The register at word offset `offset`; nullopt when that register is not modelled.
    virtual std::optional<uint32_t> read(uint32_t offset) = 0;
    // A write of the byte lanes set in `lanes` (0xFF per byte written); false when writes to
    // that register are not modelled.
    virtual bool write(uint32_t offset, uint32_t value, uint32_t lanes) = 0;
    // The register at `offset` as a debugger reads it, without the side effects of a read;
    // nullopt when the block cannot give it so.
    [[nodiscard]] virtual std::optional<uint32_t> peek(uint32_t /*offset*/) const {
        return std::nullopt;
    }
    // True when reading the register changes nothing and its value changes only with scheduled
    // events, so that a loop that polls it is idle.
    [[nodiscard]] virtual bool read_is_pure(uint32_t /*offset*/) const { return true; }
    // The name of the register at `offset`, or "" when the block does not know it.
    [[nodiscard]] virtual std::string_view register_name(uint32_t /*offset*/) const { return ""; }
    // False while the bus clock of the block is off: reads give 0, writes are dropped.
    [[nodiscard]] virtual bool clocked() const { return true; }
};

// The lanes of `value` that a write replaces in `old`.
constexpr uint32_t merge(uint32_t old, uint32_t value, uint32_t lanes) {
    return (old & ~lanes) | (value & lanes);
}

} // namespace emu
