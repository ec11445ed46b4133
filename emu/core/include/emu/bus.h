// Routes register accesses to the peripheral models, and reports once every access that no
// model serves.
#pragma once

#include "emu/peripheral.h"
#include "emu/warnings.h"

#include <cstdint>
#include <vector>

namespace emu {

class Bus {
  public:
    explicit Bus(Warnings& warnings) : warnings_(warnings) {}

    void attach(uint32_t base, uint32_t size, Peripheral& peripheral);
    uint32_t read(uint32_t address, unsigned size);
    void write(uint32_t address, unsigned size, uint32_t value);

    // True once a register access may have changed some state since the last clear.
    [[nodiscard]] bool side_effect() const { return side_effect_; }
    void clear_side_effect() { side_effect_ = false; }

  private:
    struct Mapping {
        uint32_t base;
        uint32_t size;
        Peripheral* peripheral;
    };
    Mapping* find(uint32_t address);
    void unmodelled(uint32_t address, const char* what);

    Warnings& warnings_;
    std::vector<Mapping> mappings_;
    bool side_effect_ = false;
};

} // namespace emu
