// The clock tree of the STM32L452 as the RCC registers set it: the oscillators and PLLs that
// run, the system, bus and kernel clocks. This is the emulator's own arithmetic, written from
// the reference manual apart from the HAL's shared clock maths (hal_rcc_math.h), so that each
// checks the other: a test sweeps every field value through both.
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t MSI_RESET_HZ = 4'000'000U;
inline constexpr uint32_t HSI16_HZ = 16'000'000U;
inline constexpr uint32_t HSI48_HZ = 48'000'000U;

// The RCC registers the clock tree follows.
struct RccWords {
    uint32_t cr;
    uint32_t cfgr;
    uint32_t pllcfgr;
    uint32_t pllsai1cfgr;
    uint32_t ccipr;
    uint32_t csr;
    uint32_t crrcr;
};

// The PLL fields as the registers hold them, decoded.
struct PllSettings {
    uint32_t source; // PLLSRC: 0 none, 1 MSI, 2 HSI16, 3 HSE
    uint32_t m;      // divider, 1..8
    uint32_t n;      // main PLL multiplier
    uint32_t r;      // 2, 4, 6, 8
    uint32_t q;
    uint32_t p; // 7, 17 or PLLPDIV
    bool r_enabled;
    bool q_enabled;
    bool p_enabled;
};

class ClockTree {
  public:
    explicit ClockTree(const RccWords& words) : w_(words) {}

    // MSI by MSIRANGE (MSIRGSEL set) or MSISRANGE; a range above 11 reads as the reset range.
    [[nodiscard]] uint32_t msi_hz() const;
    [[nodiscard]] uint32_t sysclk_source() const; // SWS
    // True when the clock SW selects runs (the PLL with its R output on).
    [[nodiscard]] bool ready(uint32_t sw) const;
    [[nodiscard]] uint32_t source_hz(uint32_t sw) const;
    [[nodiscard]] uint32_t sysclk_hz() const;
    [[nodiscard]] uint32_t hclk_hz() const;
    [[nodiscard]] uint32_t pclk1_hz() const;
    [[nodiscard]] uint32_t pclk2_hz() const;
    [[nodiscard]] PllSettings pll() const;
    [[nodiscard]] PllSettings pllsai1() const;
    [[nodiscard]] bool pll_ready() const;
    [[nodiscard]] bool pllsai1_ready() const;
    // The PLL input after M, or 0 while its source does not run.
    [[nodiscard]] uint32_t pll_input_hz() const;
    // The outputs are 0 unless the PLL is locked with that output on.
    [[nodiscard]] uint32_t pll_r_hz() const;
    [[nodiscard]] uint32_t pll_q_hz() const;
    [[nodiscard]] uint32_t pllsai1_q_hz() const;
    [[nodiscard]] uint32_t i2c1_kernel_hz() const;
    [[nodiscard]] uint32_t usart2_kernel_hz() const;
    [[nodiscard]] uint32_t clk48_hz() const;
    [[nodiscard]] uint32_t usart2_selection() const;
    [[nodiscard]] uint32_t i2c1_selection() const;
    [[nodiscard]] uint32_t clk48_selection() const;

  private:
    [[nodiscard]] uint32_t kernel_hz(uint32_t selection) const;

    RccWords w_;
};

} // namespace emu
