// RCC of the STM32L452: oscillators and PLLs that become ready some time after they are
// switched on, the system clock switch that completes only onto a ready clock, the bus
// prescalers, kernel clock selections and the bus clock enables.
#pragma once

#include "emu/context.h"
#include "emu/faults.h"
#include "emu/peripheral.h"

#include <array>
#include <functional>

namespace emu {

inline constexpr uint32_t RCC_BASE = 0x40021000U;
inline constexpr uint32_t MSI_RESET_HZ = 4'000'000U;

// Bus clock enables: register offset and bit.
struct ClockEnable {
    uint32_t offset;
    uint32_t bit;
};
namespace enable {
inline constexpr ClockEnable FLASH{0x48, 8};
inline constexpr ClockEnable GPIOA{0x4C, 0};
inline constexpr ClockEnable GPIOH{0x4C, 7};
inline constexpr ClockEnable USART2{0x58, 17};
inline constexpr ClockEnable I2C1{0x58, 21};
inline constexpr ClockEnable USBFS{0x58, 26};
inline constexpr ClockEnable PWR{0x58, 28};
inline constexpr ClockEnable SYSCFG{0x60, 0};
} // namespace enable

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

class Rcc final : public Peripheral {
  public:
    Rcc(Context& context, const ChipFaults& faults);

    [[nodiscard]] std::string_view name() const override { return "RCC"; }
    std::optional<uint32_t> read(uint32_t offset) override;
    bool write(uint32_t offset, uint32_t value, uint32_t lanes) override;

    // Called with the new core clock (HCLK) whenever it changes.
    void on_core_clock(std::function<void(uint32_t)> listener) {
        core_clock_listener_ = std::move(listener);
    }

    [[nodiscard]] bool enabled(ClockEnable e) const;
    [[nodiscard]] uint32_t sysclk_source() const { return (cfgr_ >> 2) & 3U; }
    [[nodiscard]] uint32_t sysclk_hz() const;
    [[nodiscard]] uint32_t hclk_hz() const;
    [[nodiscard]] uint32_t pclk1_hz() const;
    [[nodiscard]] uint32_t pclk2_hz() const;
    [[nodiscard]] uint32_t msi_hz() const;
    [[nodiscard]] PllSettings pll() const;
    [[nodiscard]] PllSettings pllsai1() const;
    [[nodiscard]] uint32_t pll_r_hz() const;
    [[nodiscard]] uint32_t pllsai1_q_hz() const; // 0 unless locked with its Q output on
    [[nodiscard]] uint32_t i2c1_kernel_hz() const;
    [[nodiscard]] uint32_t usart2_kernel_hz() const;
    [[nodiscard]] uint32_t clk48_hz() const;
    [[nodiscard]] uint32_t ccipr() const { return ccipr_; }
    [[nodiscard]] uint32_t cr() const { return cr_; }
    [[nodiscard]] uint32_t cfgr() const { return cfgr_; }

  private:
    // One oscillator or PLL: its ON bit and RDY bit in CR (or CRRCR) and its start-up time.
    struct Source {
        uint32_t on_bit;
        uint32_t ready_bit;
        Picoseconds startup;
        bool crrcr;
        Scheduler::Id event = 0;
    };
    void write_cr(uint32_t value);
    void write_cfgr(uint32_t value);
    void switch_on_off(Source& source, bool on);
    void became_ready(Source& source);
    [[nodiscard]] bool can_lock(const Source& source) const;
    [[nodiscard]] bool is_ready(uint32_t sw) const;
    [[nodiscard]] uint32_t source_hz(uint32_t sw) const;
    [[nodiscard]] uint32_t pll_input_hz() const;
    [[nodiscard]] uint32_t kernel_hz(uint32_t selection) const;
    void complete_switch();
    void check_pll(const PllSettings& pll, uint32_t n, const char* which);
    void core_clock_may_have_changed();
    void update_irq();
    // The registers without side effects (resets, enables, CCIPR, BDCR), or nullptr.
    uint32_t* plain_register(uint32_t offset);

    Context& ctx_;
    const ChipFaults& faults_;
    uint32_t cr_ = 0x00000063U;
    uint32_t icscr_ = 0x106E0082U;
    uint32_t cfgr_ = 0;
    uint32_t pllcfgr_ = 0x00001000U;
    uint32_t pllsai1cfgr_ = 0x00001000U;
    uint32_t cier_ = 0;
    uint32_t cifr_ = 0;
    uint32_t ahb1enr_ = 0x00000100U;
    uint32_t ahb2enr_ = 0;
    uint32_t ahb3enr_ = 0;
    uint32_t apb1enr1_ = 0;
    uint32_t apb1enr2_ = 0;
    uint32_t apb2enr_ = 0;
    std::array<uint32_t, 6> resets_{}; // AHB1/2/3RSTR, APB1RSTR1/2, APB2RSTR
    uint32_t ccipr_ = 0;
    uint32_t bdcr_ = 0;
    uint32_t csr_ = 0x0C000600U;
    uint32_t crrcr_ = 0;
    Source msi_;
    Source hsi_;
    Source hse_;
    Source pll_;
    Source pllsai1_;
    Source hsi48_;
    Scheduler::Id switch_event_ = 0;
    uint32_t core_hz_ = MSI_RESET_HZ;
    std::function<void(uint32_t)> core_clock_listener_;
};

} // namespace emu
