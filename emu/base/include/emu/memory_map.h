// The STM32L452's memory map as the core sees it: flash (also at 0), SRAM (its top 32 KiB, SRAM2,
// also at 0x10000000), and the two spaces of registers that the bus serves, the peripherals and
// the Private Peripheral Bus (the System Control Space in it).
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t FLASH_BASE = 0x08000000U;
inline constexpr uint32_t FLASH_SIZE = 256U * 1024U;
inline constexpr uint32_t SRAM_BASE = 0x20000000U;
inline constexpr uint32_t SRAM_SIZE = 160U * 1024U;
inline constexpr uint32_t SRAM2_ALIAS = 0x10000000U;
inline constexpr uint32_t SRAM2_SIZE = 32U * 1024U;
inline constexpr uint32_t PERIPHERAL_BASE = 0x40000000U;
inline constexpr uint32_t PERIPHERAL_SIZE = 0x20000000U;
inline constexpr uint32_t PPB_BASE = 0xE0000000U;
inline constexpr uint32_t PPB_SIZE = 0x00100000U;

// Whether `length` bytes from `address` lie in the region of `size` bytes at `base`.
constexpr bool in_region(uint32_t address, uint32_t base, uint32_t size, uint32_t length = 1) {
    return address >= base && address - base < size && length <= size - (address - base);
}

// A byte of SRAM2 at its alias, at its own address; any other address as it is.
constexpr uint32_t unaliased(uint32_t address) {
    if (in_region(address, SRAM2_ALIAS, SRAM2_SIZE)) {
        return SRAM_BASE + (SRAM_SIZE - SRAM2_SIZE) + (address - SRAM2_ALIAS);
    }
    return address;
}

// An address of a register: the peripherals' space or the PPB.
constexpr bool in_register_space(uint32_t address) {
    return in_region(address, PERIPHERAL_BASE, PERIPHERAL_SIZE) ||
           in_region(address, PPB_BASE, PPB_SIZE);
}

// SRAM at its own address or at SRAM2's alias.
constexpr bool in_sram(uint32_t address, uint32_t length) {
    return in_region(address, SRAM_BASE, SRAM_SIZE, length) ||
           in_region(address, SRAM2_ALIAS, SRAM2_SIZE, length);
}

} // namespace emu
