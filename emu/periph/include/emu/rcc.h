// RCC of the STM32L452: oscillators and PLLs that become ready some time after they are
// switched on, the system clock switch that completes only onto a ready clock, the bus
// prescalers, kernel clock selections and the bus clock enables. The frequencies these
// registers give are the clock tree's (clock_tree.h).
#pragma once

#include "chip_peripherals.h"
#include "emu/clock_tree.h"
#include "emu/context.h"
#include "emu/faults.h"
#include "emu/register_block.h"

#include <functional>

namespace emu {

inline constexpr uint32_t RCC_BASE = chip::RCC_BASE;

// The bus clock enable registers.
inline constexpr uint32_t RCC_AHB1ENR = chip::RCC_AHB1ENR;
inline constexpr uint32_t RCC_AHB2ENR = chip::RCC_AHB2ENR;
inline constexpr uint32_t RCC_APB1ENR1 = chip::RCC_APB1ENR1;
inline constexpr uint32_t RCC_APB2ENR = chip::RCC_APB2ENR;

// Bus clock enables: register offset and bit.
using ClockEnable = chip::ClockGate;
namespace enable {
inline constexpr ClockEnable FLASH = chip::FLASH_BLOCK.clock;
inline constexpr ClockEnable GPIOA = chip::GPIOA_BLOCK.clock;
inline constexpr ClockEnable GPIOH = chip::GPIOH_BLOCK.clock;
inline constexpr ClockEnable USART2 = chip::USART2_BLOCK.clock;
inline constexpr ClockEnable I2C1 = chip::I2C1_BLOCK.clock;
inline constexpr ClockEnable USBFS = chip::USB_BLOCK.clock;
inline constexpr ClockEnable PWR = chip::PWR_BLOCK.clock;
inline constexpr ClockEnable SYSCFG = chip::SYSCFG_BLOCK.clock;
} // namespace enable

class Rcc final : public RegisterBlock<Rcc> {
  public:
    Rcc(Context& context, const ChipFaults& faults);

    [[nodiscard]] std::string_view name() const override { return "RCC"; }
    static Table registers();

    // Called with the new core clock (HCLK) whenever it changes.
    void on_core_clock(std::function<void(uint32_t)> listener) {
        core_clock_listener_ = std::move(listener);
    }

    [[nodiscard]] bool enabled(ClockEnable e) const;
    // The clock tree as the registers set it now.
    [[nodiscard]] ClockTree tree() const {
        return ClockTree({cr_, cfgr_, pllcfgr_, pllsai1cfgr_, ccipr_, csr_, crrcr_});
    }
    [[nodiscard]] uint32_t sysclk_source() const { return tree().sysclk_source(); }
    [[nodiscard]] uint32_t sysclk_hz() const { return tree().sysclk_hz(); }
    [[nodiscard]] uint32_t hclk_hz() const { return tree().hclk_hz(); }
    [[nodiscard]] uint32_t pclk1_hz() const { return tree().pclk1_hz(); }
    [[nodiscard]] PllSettings pll() const { return tree().pll(); }
    [[nodiscard]] PllSettings pllsai1() const { return tree().pllsai1(); }
    [[nodiscard]] uint32_t pll_r_hz() const { return tree().pll_r_hz(); }
    [[nodiscard]] uint32_t i2c1_kernel_hz() const { return tree().i2c1_kernel_hz(); }
    [[nodiscard]] uint32_t usart2_kernel_hz() const { return tree().usart2_kernel_hz(); }
    [[nodiscard]] uint32_t clk48_hz() const { return tree().clk48_hz(); }
    [[nodiscard]] uint32_t ccipr() const { return ccipr_; }

  private:
    // One oscillator or PLL: its ON and RDY bits in CR (or CRRCR), its flag in CIFR and its
    // start-up time.
    struct Source {
        Field on;
        Field ready;
        Field flag;
        Picoseconds startup;
        bool crrcr;
        Scheduler::Id event = 0;
    };
    void write_cr(const WriteAccess& access);
    void write_cfgr(const WriteAccess& access);
    void check_pllcfgr(const WriteAccess& access);
    void check_pllsai1cfgr(const WriteAccess& access);
    void check_pll_write(uint32_t old, const WriteAccess& access, const Source& pll,
                         const char* which);
    void write_cicr(const WriteAccess& access);
    void check_reset(const WriteAccess& access);
    void write_csr(const WriteAccess& access);
    void write_crrcr(const WriteAccess& access);
    void switch_on_off(Source& source, bool on);
    void became_ready(Source& source);
    [[nodiscard]] bool can_lock(const Source& source) const;
    void complete_switch();
    void check_pll(const PllSettings& pll, const char* which);
    void core_clock_may_have_changed();
    void update_irq();

    Context& ctx_;
    const ChipFaults& faults_;
    uint32_t cr_ = 0;
    uint32_t icscr_ = 0;
    uint32_t cfgr_ = 0;
    uint32_t pllcfgr_ = 0;
    uint32_t pllsai1cfgr_ = 0;
    uint32_t cier_ = 0;
    uint32_t cifr_ = 0;
    uint32_t ahb1rstr_ = 0;
    uint32_t ahb2rstr_ = 0;
    uint32_t ahb3rstr_ = 0;
    uint32_t apb1rstr1_ = 0;
    uint32_t apb1rstr2_ = 0;
    uint32_t apb2rstr_ = 0;
    uint32_t ahb1enr_ = 0;
    uint32_t ahb2enr_ = 0;
    uint32_t ahb3enr_ = 0;
    uint32_t apb1enr1_ = 0;
    uint32_t apb1enr2_ = 0;
    uint32_t apb2enr_ = 0;
    uint32_t ccipr_ = 0;
    uint32_t bdcr_ = 0;
    uint32_t csr_ = 0;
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
