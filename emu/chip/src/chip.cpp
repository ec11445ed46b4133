#include "emu/chip.h"

#include "emu/cpu.h"
#include "emu/tick_fold.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace emu {

namespace {

constexpr uint32_t LR_RESET = 0xFFFFFFFFU;
} // namespace

Chip::Chip(elf::Image image)
    : image_(std::move(image)), ctx_{scheduler_,
                                     timebase_,
                                     cpu_.cycle_counter(),
                                     nvic_,
                                     warnings_,
                                     [this] { cpu_.request_stop(); },
                                     [this] { check_clock_limits(); }} {
    scheduler_.on_change([this] {
        const auto next = scheduler_.next();
        if (next) {
            cpu_.set_deadline(std::min(cpu_.deadline(), timebase_.cycle_at(*next)));
        }
    });
    nvic_.time_waits([this] { return static_cast<uint64_t>(now()); });
    load();
    build_models();
    reset_core();
}

void Chip::load() {
    // The image was checked against the memory map when it was read.
    for (const elf::Segment& seg : image_.segments()) {
        cpu_.load(seg.load_address, seg.bytes);
        cpu_.fill_zero(seg.run_address + static_cast<uint32_t>(seg.bytes.size()), seg.zero_size);
    }
}

void Chip::build_models() {
    bus_.detach_all();
    models_.reset();
    models_ = std::make_unique<ChipModels>(ctx_, faults_, cpu_, nvic_);
    models_->attach(bus_);
    models_->rcc.on_core_clock([this](uint32_t hz) { core_clock_changed(hz); });
    if (wiring_.pa) {
        models_->gpioa.watch(wiring_.pa_pin, wiring_.pa);
    }
    models_->usart2.on_transmit([this](Picoseconds t, uint8_t byte, Picoseconds bit) {
        if (wiring_.usart2 && reaches_pin(chip::USART2_TX)) {
            wiring_.usart2(t, byte, bit);
        }
    });
    models_->i2c1.on_event(wiring_.i2c1);
    models_->i2c1.on_bus_check([this] { return i2c1_reaches_bus(); });
    for (const auto& [address, target] : wiring_.i2c1_targets) {
        models_->i2c1.attach(address, *target);
    }
}

void Chip::reset_core() {
    cpu_.interpret(false);
    uint32_t vectors[2] = {0, 0};
    cpu_.read_memory(0, vectors, sizeof vectors);
    cpu_.set_reg(UC_ARM_REG_CONTROL, 0);
    cpu_.set_reg(UC_ARM_REG_PRIMASK, 0);
    cpu_.set_reg(UC_ARM_REG_FAULTMASK, 0);
    cpu_.set_reg(UC_ARM_REG_BASEPRI, 0);
    cpu_.set_reg(UC_ARM_REG_MSP, vectors[0]);
    cpu_.set_reg(UC_ARM_REG_SP, vectors[0]);
    cpu_.set_reg(UC_ARM_REG_LR, LR_RESET);
    cpu_.set_reg(UC_ARM_REG_XPSR_NZCVQG, XPSR_THUMB);
    cpu_.refresh_mode();
    cpu_.set_reg(UC_ARM_REG_PC, vectors[1] & ~1U);
    // Without its Thumb bit the reset vector leaves EPSR.T clear: the first instruction faults.
    models_->exceptions.set_thumb((vectors[1] & 1U) != 0);
    sleeping_ = false;
    core_state_changed();
}

// A system reset: every model and the core's registers to their reset state, at the time
// reached; memory keeps its contents, as SRAM does, and the board stays wired.
void Chip::system_reset() {
    const Nanoseconds t = now();
    scheduler_.clear();
    nvic_.reset();
    build_models();
    timebase_.set_core_hz(cpu_.cycles(), MSI_RESET_HZ);
    reset_core();
    if (reset_listener_) {
        reset_listener_(t, "system reset request");
    }
}

void Chip::watch_pa(unsigned pin, GpioPort::Listener listener) {
    wiring_.pa_pin = pin;
    wiring_.pa = std::move(listener);
    models_->gpioa.watch(pin, wiring_.pa);
}

void Chip::on_usart2_transmit(Usart::Listener listener) {
    wiring_.usart2 = std::move(listener);
}

void Chip::on_i2c1_event(I2cMaster::Listener listener) {
    wiring_.i2c1 = std::move(listener);
    models_->i2c1.on_event(wiring_.i2c1);
}

void Chip::attach_i2c1(uint8_t address7, devices::I2cTarget& target) {
    wiring_.i2c1_targets[address7] = &target;
    models_->i2c1.attach(address7, target);
}

Nanoseconds Chip::now() const {
    return to_ns(timebase_.ps_at(cpu_.cycles()));
}

const ExecutionCounts& Chip::count_execution(bool stacks) {
    if (!counts_) {
        counts_ = std::make_unique<ExecutionCounts>(
            [this](uint32_t address, uint16_t& first, uint16_t& second) {
                std::array<uint16_t, 2> halfwords{};
                if (!cpu_.read_memory(address, halfwords.data(), sizeof halfwords)) {
                    return false;
                }
                first = halfwords[0];
                second = halfwords[1];
                return true;
            });
        cpu_.count_execution(counts_.get());
    }
    if (stacks && counts_->stacks() == nullptr) {
        counts_->track_stacks([this](uint32_t address) -> std::optional<CallStacks::Function> {
            const std::optional<elf::Symbol> function = image_.function_at(address);
            if (!function) {
                return std::nullopt;
            }
            return CallStacks::Function{function->address(), function->size};
        });
    }
    return *counts_;
}

bool Chip::read_global(std::string_view name, void* out, size_t size) const {
    const auto sym = image_.symbol(name);
    return sym && !sym->function && cpu_.read_memory(sym->address(), out, size);
}

void Chip::core_clock_changed(uint32_t hz) {
    timebase_.set_core_hz(cpu_.cycles(), hz);
    models_->scs.core_clock_changed();
    cpu_.request_stop();
}

RunResult Chip::run_until(Nanoseconds until) {
    const Picoseconds end = to_ps(until);
    run_end_ = end;
    while (!halt_ && timebase_.ps_at(cpu_.cycles()) < end) {
        step(end);
    }
    const Nanoseconds t = halt_ ? halt_->time : std::min(now(), until);
    return {t, halt_, cpu_.cycles(), idle_.skipped()};
}

Cycles Chip::deadline(Picoseconds end) const {
    const auto next = scheduler_.next();
    const Picoseconds until = next ? std::min(*next, end) : end;
    return std::max(timebase_.cycle_at(until), cpu_.cycles() + 1U);
}

bool Chip::masked_pending() const {
    const int n = nvic_.highest_pending();
    return n != 0 && nvic_.group_priority(n) < nvic_.execution_priority(Masks{});
}

void Chip::step(Picoseconds end) {
    if (scheduler_.run_until(timebase_.ps_at(cpu_.cycles())) != 0) {
        core_state_changed(); // a round that straddles an event proves nothing
    }
    if (models_->scs.reset_requested()) {
        system_reset();
        return;
    }
    take_exceptions();
    if (halt_) {
        return;
    }
    if (!models_->exceptions.thumb()) { // the instruction at PC faults before it runs
        raise_fault(exc::USAGE_FAULT, fault_status::CFSR_INVSTATE, cpu_.reg(UC_ARM_REG_PC));
        return;
    }
    if (sleeping_) {
        sleep(end);
        return;
    }
    Cycles limit = deadline(end);
    cpu_.watch_masks(masked_pending());
    cpu_.watch_divides(models_->scs.divide_by_zero_traps());
    cpu_.trap_unaligned(models_->scs.unaligned_traps());
    // The engine does not enforce CPACR, nor does it know of a lazily stacked FP context.
    cpu_.stop_at_fp(!models_->scs.fpu_enabled() || models_->scs.scb().lazy_fp_pending());
    handle(cpu_.run(limit));
}

void Chip::take_exceptions() {
    const int n = nvic_.to_take(models_->exceptions.masks());
    if (n == 0) {
        return;
    }
    sleeping_ = false;
    core_state_changed();
    if (!models_->exceptions.enter(n, cpu_.reg(UC_ARM_REG_PC))) {
        stop_for_good(cpu_.reg(UC_ARM_REG_PC), "lockup entering an exception");
    }
}

void Chip::handle(const StopInfo& stop) {
    switch (stop.reason) {
    case Stop::Deadline:
    case Stop::Requested:
    case Stop::Wfe:
        return;
    case Stop::LoopHead:
        on_loop_head();
        return;
    case Stop::ExceptionReturn:
        if (!models_->exceptions.exit(stop.value)) {
            enter_fault(models_->exceptions.fail_return(stop.value), cpu_.last_pc());
        } else if (models_->exceptions.current() == 0 && models_->scs.scb().sleep_on_exit()) {
            sleeping_ = true; // the thread resumes only once an exception has woken the core
        }
        break;
    case Stop::Svc:
        if (nvic_.would_preempt(exc::SVCALL, models_->exceptions.masks())) {
            if (!models_->exceptions.enter(exc::SVCALL, stop.value)) {
                stop_for_good(stop.value, "lockup entering SVCall");
            }
        } else {
            raise_fault(exc::SVCALL, 0, stop.value); // escalated: HardFault, HFSR.FORCED
        }
        break;
    case Stop::Breakpoint:
        raise_fault(exc::HARD_FAULT, 0, stop.value);
        break;
    case Stop::Wfi:
        sleeping_ = true;
        break;
    case Stop::UndefinedInstruction:
        raise_fault(exc::USAGE_FAULT, fault_status::CFSR_UNDEFINSTR, cpu_.last_pc());
        break;
    case Stop::BusFault:
        raise_fault(exc::BUS_FAULT, fault_status::CFSR_PRECISERR, cpu_.last_pc(), stop.value);
        break;
    case Stop::FpInstruction:
        if (!models_->scs.fpu_enabled()) {
            raise_fault(exc::USAGE_FAULT, fault_status::CFSR_NOCP, stop.value);
        } else {
            models_->exceptions.save_lazy_fp();
        }
        break;
    case Stop::DivideByZero:
        raise_fault(exc::USAGE_FAULT, fault_status::CFSR_DIVBYZERO, stop.value);
        break;
    case Stop::Unaligned:
        raise_fault(exc::USAGE_FAULT, fault_status::CFSR_UNALIGNED, stop.value);
        break;
    case Stop::FetchFault: // the system region and unmapped space are never executable
        raise_fault(exc::MEM_MANAGE, fault_status::CFSR_IACCVIOL, stop.value);
        break;
    case Stop::Unknown:
        warnings_.report("the core stopped for a reason the emulator does not know");
        raise_fault(exc::HARD_FAULT, 0, cpu_.last_pc());
        break;
    }
    core_state_changed();
}

// An exception, a fault, a reset, an event or a debugger changed what the core runs: a loop
// round being checked proves nothing, and the probe starts watching again.
void Chip::core_state_changed() {
    cpu_.probe().reset();
}

void Chip::raise_fault(int kind, uint32_t status, uint32_t return_address,
                       std::optional<uint32_t> bus_address) {
    core_state_changed();
    enter_fault(models_->exceptions.raise_fault(kind, status, return_address, bus_address),
                return_address);
}

void Chip::enter_fault(FaultEntry entry, uint32_t pc) {
    switch (entry) {
    case FaultEntry::Taken:
        return;
    case FaultEntry::Lockup:
        stop_for_good(pc, "lockup");
        return;
    case FaultEntry::LockupOnEntry:
        stop_for_good(pc, "lockup entering a fault");
        return;
    }
}

// Whether something can end the loop whose idle round was just checked: an event that wakes, an
// exception that may be taken, or, for a round that read a register, any event (the SysTick
// wrap sets PENDSTSET in ICSR while the exception is masked, for one).
bool Chip::wake_possible() const {
    const Masks masks = models_->exceptions.masks();
    return scheduler_.has_waking_event() || (bus_.register_read() && scheduler_.next()) ||
           (models_->scs.systick_interrupting() && nvic_.would_preempt(exc::SYSTICK, masks)) ||
           nvic_.to_take(masks) != 0;
}

void Chip::on_loop_head() {
    if (!idle_.round_was_idle()) {
        return;
    }
    if (!wake_possible()) {
        stop_for_good(cpu_.probe().head());
        return;
    }
    const Masks masks = models_->exceptions.masks();
    const std::optional<Picoseconds> other =
        scheduler_.next_except(models_->scs.systick().wrap_event());
    const TickWait wait{.cpu = cpu_,
                        .idle = idle_,
                        .tick = models_->scs.systick(),
                        .vector_table = models_->scs.vtor(),
                        .tick_taken_at_once = nvic_.highest_pending() == 0 &&
                                              nvic_.current() == 0 &&
                                              nvic_.would_preempt(exc::SYSTICK, masks) &&
                                              !models_->scs.scb().sleep_on_exit(),
                        .limit = timebase_.cycle_at(other ? std::min(*other, run_end_) : run_end_)};
    if (fold_ticks(wait)) {
        return;
    }
    idle_.skip_rounds(deadline(run_end_));
}

void Chip::sleep(Picoseconds end) {
    const int n = nvic_.highest_pending();
    if (n != 0 && nvic_.group_priority(n) < nvic_.execution_priority(Masks{})) {
        sleeping_ = false; // WFI wakes for a pending exception even while PRIMASK masks it
        return;
    }
    const Masks unmasked{};
    const bool wakes =
        scheduler_.has_waking_event() ||
        (models_->scs.systick_interrupting() && nvic_.would_preempt(exc::SYSTICK, unmasked));
    if (!wakes) {
        stop_for_good(cpu_.reg(UC_ARM_REG_PC) - 2U, "WFI with nothing to wake it");
        return;
    }
    idle_.sleep_until(deadline(end));
}

void Chip::stop_for_good(uint32_t pc, std::string reason) {
    halt_ = make_halt(image_, pc, now(), std::move(reason));
    if (halt_listener_) {
        halt_listener_(*halt_);
    }
}

BoardState Chip::state() const {
    const ChipModels& m = *models_;
    const ClockTree tree = m.rcc.tree();
    const int usart2 = exc::FIRST_IRQ + USART2_IRQ;
    return BoardState{
        tree.sysclk_source(),
        tree.sysclk_hz(),
        tree.hclk_hz(),
        tree.pclk1_hz(),
        tree.pclk2_hz(),
        tree.pll(),
        tree.pll_ready(),
        tree.pllsai1(),
        tree.pllsai1_ready(),
        tree.pllsai1_q_hz() != 0,
        tree.clk48_hz(),
        m.flash.latency(),
        m.pwr.vos(),
        tree.usart2_selection(),
        tree.i2c1_selection(),
        tree.clk48_selection(),
        m.usart2.brr(),
        m.usart2.cr1(),
        m.i2c1.timingr(),
        m.i2c1.cr1(),
        m.i2c1.analog_filter_on(),
        m.i2c1.digital_filter(),
        nvic_.enabled(usart2),
        nvic_.priority_byte(usart2),
        m.scs.systick_ctrl(),
        m.scs.systick_reload(),
        nvic_.priority_byte(exc::SYSTICK),
        nvic_.prigroup(),
        m.usb.pull_up(),
        m.scs.cpacr(),
        m.scs.vtor(),
    };
}

} // namespace emu
