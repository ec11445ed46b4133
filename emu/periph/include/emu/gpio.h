// A GPIO port: mode, output type, speed, pulls, alternate functions, output latch with its
// set/reset registers, and the input levels. A watched pin reports every change of the level
// it drives as an output (its first drive included).
#pragma once

#include "chip_peripherals.h"
#include "emu/context.h"
#include "emu/rcc.h"
#include "emu/register_block.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace emu {

inline constexpr uint32_t GPIOA_BASE = chip::GPIOA_BLOCK.base;
inline constexpr uint32_t GPIOH_BASE = chip::GPIOH_BLOCK.base;

struct GpioResetValues {
    uint32_t moder;
    uint32_t ospeedr;
    uint32_t pupdr;
};
inline constexpr GpioResetValues GPIOA_RESET{0xABFFFFFFU, 0x0C000000U, 0x64000000U};
inline constexpr GpioResetValues GPIOH_RESET{0x0000000FU, 0, 0};

// MODER values.
inline constexpr uint32_t GPIO_MODE_INPUT = 0;
inline constexpr uint32_t GPIO_MODE_OUTPUT = 1;
inline constexpr uint32_t GPIO_MODE_ALTERNATE = 2;
inline constexpr uint32_t GPIO_MODE_ANALOG = 3;
// PUPDR values.
inline constexpr uint32_t GPIO_PULL_NONE = 0;
inline constexpr uint32_t GPIO_PULL_UP = 1;
inline constexpr uint32_t GPIO_PULL_DOWN = 2;

// One pin's configuration, decoded.
struct PinConfig {
    uint32_t mode;  // GPIO_MODE_...
    uint32_t otype; // 0 push-pull, 1 open-drain
    uint32_t speed;
    uint32_t pull; // GPIO_PULL_...
    uint32_t af;
    bool odr;
};

class GpioPort final : public RegisterBlock<GpioPort> {
  public:
    using Listener = std::function<void(Picoseconds, bool)>;

    GpioPort(Context& context, const Rcc& rcc, char letter, ClockEnable clock,
             const GpioResetValues& reset);

    [[nodiscard]] std::string_view name() const override { return name_; }
    [[nodiscard]] Table registers() const { return table_; }
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(clock_); }

    [[nodiscard]] PinConfig pin(unsigned n) const;
    // The level the pin drives as a GPIO output, or nullopt when it does not drive.
    [[nodiscard]] std::optional<bool> driven(unsigned n) const;
    void watch(unsigned n, Listener listener);

  private:
    static constexpr size_t REGISTERS = 10;
    static std::array<Register<GpioPort>, REGISTERS> table(const GpioResetValues& reset);
    [[nodiscard]] uint32_t read_idr(uint32_t index) const;
    void write_bsrr(const WriteAccess& access);
    void write_brr(const WriteAccess& access);
    void outputs_changed();

    Context& ctx_;
    const Rcc& rcc_;
    std::string name_;
    ClockEnable clock_;
    std::array<Register<GpioPort>, REGISTERS> table_;
    uint32_t moder_ = 0;
    uint32_t otyper_ = 0;
    uint32_t ospeedr_ = 0;
    uint32_t pupdr_ = 0;
    uint32_t odr_ = 0;
    uint32_t afrl_ = 0;
    uint32_t afrh_ = 0;
    unsigned watched_ = 0;
    std::optional<bool> last_driven_;
    Listener listener_;
};

} // namespace emu
