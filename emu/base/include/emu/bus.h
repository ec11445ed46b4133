// Routes register accesses to the peripheral models, and reports once every access that no
// model serves.
#pragma once

#include "emu/peripheral.h"
#include "emu/warnings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace emu {

class Bus {
  public:
    explicit Bus(Warnings& warnings) : warnings_(warnings) {}

    // Maps `size` bytes from `base` to the registers of `peripheral` from offset `first`: a
    // block whose registers lie in more than one window is attached once for each.
    void attach(uint32_t base, uint32_t size, Peripheral& peripheral, uint32_t first = 0);
    // Unmaps every block, before the models are rebuilt.
    void detach_all() { mappings_.clear(); }
    uint32_t read(uint32_t address, unsigned size);
    void write(uint32_t address, unsigned size, uint32_t value);
    // The word at `address` (aligned down) as a debugger reads it: no side effect, no report;
    // 0 while the block's clock is off, as the core would read it; nullopt where no model knows
    // the register.
    [[nodiscard]] std::optional<uint32_t> peek(uint32_t address) const;

    // True once a register access may have changed some state since the last clear.
    [[nodiscard]] bool side_effect() const { return side_effect_; }
    // True once a register was read since the last clear: what it reads may change with time.
    [[nodiscard]] bool register_read() const { return register_read_; }
    void clear_side_effect() {
        side_effect_ = false;
        register_read_ = false;
    }

  private:
    struct Mapping {
        uint32_t base;
        uint32_t size;
        Peripheral* peripheral;
        uint32_t first;
    };
    Mapping* find(uint32_t address);
    [[nodiscard]] const Mapping* find(uint32_t address) const;
    void unmodelled(uint32_t address, const char* what);
    void unmodelled_write(const Mapping& m, uint32_t offset);

    Warnings& warnings_;
    std::vector<Mapping> mappings_;
    bool side_effect_ = false;
    bool register_read_ = false;
};

} // namespace emu
