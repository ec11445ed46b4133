// The chip: the STM32L452 with the firmware image loaded, its core, bus and peripheral models,
// and the run loop that moves them on in emulated time. It knows what its pins and peripherals
// do, not what the board connects to them. Build one per run, set faults, run.
#pragma once

#include "chip_signals.h"
#include "devices/i2c_target.h"
#include "elf/image.h"
#include "emu/bus.h"
#include "emu/chip_models.h"
#include "emu/context.h"
#include "emu/cpu.h"
#include "emu/halt.h"
#include "emu/idle_skip.h"
#include "trace/sink.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

using trace::Nanoseconds;

// Between the models' picoseconds and the reports' nanoseconds (whole, rounded down).
constexpr Picoseconds to_ps(Nanoseconds t) {
    return static_cast<Picoseconds>(t) * 1000U;
}
constexpr Nanoseconds to_ns(Picoseconds t) {
    return static_cast<Nanoseconds>(t / 1000U);
}

struct RunResult {
    Nanoseconds time; // emulated time reached
    std::optional<Halt> halt;
    Cycles cycles;         // core cycles since power-up, executed or skipped
    Cycles skipped_cycles; // of those, skipped while the core waited
};

// The chip's configuration after bring-up, as the models hold it.
struct BoardState {
    uint32_t sysclk_source; // SWS: 0 MSI, 1 HSI16, 2 HSE, 3 PLL
    uint32_t sysclk_hz;
    uint32_t hclk_hz;
    uint32_t pclk1_hz;
    uint32_t pclk2_hz;
    PllSettings pll;
    bool pll_ready;
    PllSettings pllsai1;
    bool pllsai1_ready;
    bool pllsai1_48m_on; // PLLSAI1 locked with its Q (48 MHz) output enabled
    uint32_t clk48_hz;
    uint32_t flash_latency;
    uint32_t vos;
    uint32_t usart2_clock_selection; // CCIPR fields
    uint32_t i2c1_clock_selection;
    uint32_t clk48_selection;
    uint32_t usart2_brr;
    uint32_t usart2_cr1;
    uint32_t i2c1_timingr;
    uint32_t i2c1_cr1;
    bool i2c1_analog_filter_on;
    uint32_t i2c1_digital_filter;
    bool irq38_enabled;
    uint8_t irq38_priority; // the priority byte (level << 4)
    uint32_t systick_ctrl;
    uint32_t systick_reload;
    uint8_t systick_priority; // SHPR byte of exception 15
    uint32_t prigroup;
    bool usb_pull_up;
    uint32_t cpacr;
    uint32_t vtor;
};

// Why a run under a debugger stopped.
struct DebugStop {
    enum class Kind : uint8_t { Time, Breakpoint, Watchpoint, Fault, Halt };
    Kind kind = Kind::Time; // Time: it reached the time asked for
    WatchHit watch{};       // for Watchpoint
    int exception = 0;      // for Fault: the fault exception the core entered
};

class Chip {
  public:
    using HaltListener = std::function<void(const Halt&)>;
    // Told at a system reset, with its cause.
    using ResetListener = std::function<void(Nanoseconds time, std::string_view cause)>;

    explicit Chip(elf::Image image);
    explicit Chip(const std::filesystem::path& elf) : Chip(load_image(elf)) {}
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;
    Chip(Chip&&) = delete;
    Chip& operator=(Chip&&) = delete;
    ~Chip() = default;

    // Set up before running.
    void set_faults(const ChipFaults& faults) { faults_ = faults; }
    // The speed shortcuts (all on by default; the events come out the same either way).
    void set_shortcuts(const Shortcuts& shortcuts) {
        idle_.set_shortcuts(shortcuts);
        if (!shortcuts.interpreter) {
            cpu_.interpret(false);
        }
    }
    // Told once, when the firmware stops for good.
    void on_halt(HaltListener listener) { halt_listener_ = std::move(listener); }
    void on_reset(ResetListener listener) { reset_listener_ = std::move(listener); }

    // The wiring of the pins and buses to the board: it holds across system resets.
    void watch_pa(unsigned pin, GpioPort::Listener listener);
    void on_usart2_transmit(Usart::Listener listener);
    void on_i2c1_event(I2cMaster::Listener listener);
    void attach_i2c1(uint8_t address7, devices::I2cTarget& target);

    // Runs until `until` (since reset) or a halt; may be called again to go on.
    RunResult run_until(Nanoseconds until);

    [[nodiscard]] BoardState state() const;
    [[nodiscard]] std::vector<std::string> warnings() const { return warnings_.list(); }
    // A warning of the board around the chip, listed with the chip's own (once each).
    void warn(const std::string& text) { warnings_.report(text); }
    [[nodiscard]] const elf::Image& image() const { return image_; }
    [[nodiscard]] Nanoseconds now() const;
    // How many SysTick ticks of delays were done at once so far, and in how many pieces.
    [[nodiscard]] uint64_t ticks_folded() const { return idle_.ticks_folded(); }
    [[nodiscard]] uint64_t folds() const { return idle_.folds(); }
    // How many times the core's engine was started so far.
    [[nodiscard]] uint64_t engine_starts() const { return cpu_.starts(); }
    [[nodiscard]] uint64_t interpreted() const { return cpu_.interpreted(); }
    // Cycles the core spent waiting so far (rounds of loops that only poll, and asleep), and the
    // longest time an exception waited from its pending to its handler.
    [[nodiscard]] Cycles waited() const { return idle_.waited(); }
    [[nodiscard]] const Nvic::Wait& longest_wait() const { return nvic_.longest_wait(); }
    // From now on, every instruction that runs from flash is counted, with each conditional
    // branch's outcome (emu/execution_counts.h), and with `stacks` its cycle by call stack (the
    // image's functions by its symbols); the same counts whatever shortcuts are on.
    const ExecutionCounts& count_execution(bool stacks = false);
    [[nodiscard]] const ExecutionCounts* execution_counts() const { return counts_.get(); }
    bool read_memory(uint32_t address, void* out, size_t size) const {
        return cpu_.read_memory(address, out, size);
    }
    // Reads `size` bytes of the global `name`; false when there is no such symbol.
    bool read_global(std::string_view name, void* out, size_t size) const;
    template <typename T> [[nodiscard]] std::optional<T> global(std::string_view name) const {
        T value{};
        return read_global(name, &value, sizeof value) ? std::optional<T>(value) : std::nullopt;
    }

    // Under a debugger (chip_debug.cpp). Runs as run_until does, and stops also before an
    // instruction with a breakpoint, after one whose access a watchpoint covers, and where the
    // core enters a fault exception. Time moves only while the core runs.
    DebugStop debug_run(Nanoseconds until);
    // Executes one instruction, or enters the exception pending before it and stops at the
    // handler's first instruction; never beyond `until`.
    DebugStop debug_step(Nanoseconds until);
    [[nodiscard]] const std::optional<Halt>& halt() const { return halt_; }
    void add_breakpoint(uint32_t address) { cpu_.add_breakpoint(address); }
    bool remove_breakpoint(uint32_t address) { return cpu_.remove_breakpoint(address); }
    // On SRAM only (at either of its addresses). Idle skipping pauses while a watchpoint stops
    // at reads: the rounds it would skip read.
    bool add_watchpoint(WatchKind kind, uint32_t address, uint32_t length);
    bool remove_watchpoint(WatchKind kind, uint32_t address, uint32_t length);
    // Memory as a debugger sees it: flash, SRAM, and peripheral registers read without the side
    // effects of a read. A write goes where a store of the core would, flash included.
    [[nodiscard]] bool debug_read(uint32_t address, std::span<uint8_t> out) const;
    bool debug_write(uint32_t address, std::span<const uint8_t> bytes);
    [[nodiscard]] uint32_t core_register(int id) const { return cpu_.reg(id); }
    void set_core_register(int id, uint32_t value);
    // The core's registers to their reset state, from the vector table flash holds now: a
    // probe's reset after it wrote flash.
    void reset_core();
    [[nodiscard]] uint32_t core_hz() const { return timebase_.core_hz(); }

    [[nodiscard]] const GpioPort& gpioa() const { return models_->gpioa; }

  private:
    struct Wiring {
        unsigned pa_pin = 0;
        GpioPort::Listener pa;
        Usart::Listener usart2;
        I2cMaster::Listener i2c1;
        std::map<uint8_t, devices::I2cTarget*> i2c1_targets;
    };

    void load();
    void build_models();
    // Whether the signal reaches its pin as GPIOA is set now; what is wrong is reported once.
    bool reaches_pin(const chip::SignalPin& signal);
    bool i2c1_reaches_bus();
    // Names each clock limit the settings now break (once each); the chip runs on.
    void check_clock_limits();
    void system_reset();
    void step(Picoseconds end);
    void handle(const StopInfo& stop);
    void take_exceptions();
    void core_state_changed();
    // How a fault entry came out: the handler runs, or the core locks up at `pc`.
    void enter_fault(FaultEntry entry, uint32_t pc);
    // `bus_address`: the data address of a precise BusFault (BFAR).
    void raise_fault(int kind, uint32_t status, uint32_t return_address,
                     std::optional<uint32_t> bus_address = std::nullopt);
    void on_loop_head();
    void sleep(Picoseconds end);
    [[nodiscard]] bool wake_possible() const;
    [[nodiscard]] bool masked_pending() const;
    [[nodiscard]] Cycles deadline(Picoseconds end) const;
    void core_clock_changed(uint32_t hz);
    void stop_for_good(uint32_t pc, std::string reason = "");
    [[nodiscard]] std::optional<DebugStop> debug_event(int exception_before) const;
    [[nodiscard]] bool at_handler_entry(int number) const;
    bool exception_due();

    elf::Image image_;
    Warnings warnings_;
    Nvic nvic_;
    Scheduler scheduler_;
    Timebase timebase_{MSI_RESET_HZ};
    Bus bus_{warnings_};
    Cpu cpu_{bus_};
    Context ctx_;
    ChipFaults faults_;
    Wiring wiring_;
    std::unique_ptr<ChipModels> models_;
    IdleSkipper idle_{cpu_, bus_};
    std::unique_ptr<ExecutionCounts> counts_;

    HaltListener halt_listener_;
    ResetListener reset_listener_;
    Picoseconds run_end_ = 0;
    bool sleeping_ = false;
    std::optional<Halt> halt_;
};

} // namespace emu
