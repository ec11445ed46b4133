#include "emu/board.h"

#include <algorithm>
#include <cstdio>

namespace emu {

namespace {

constexpr uint32_t CONTROL_FPCA = 1U << 2;
constexpr uint32_t XPSR_THUMB = 1U << 24;
constexpr unsigned PA8 = 8;
// While the FPU is off, the core runs in short slices so that an FP instruction faults close
// to where it executed.
constexpr Cycles NOCP_WATCH = 16;

constexpr Picoseconds to_ps(Nanoseconds t) {
    return static_cast<Picoseconds>(t) * 1000U;
}
constexpr Nanoseconds to_ns(Picoseconds t) {
    return static_cast<Nanoseconds>(t / 1000U);
}

} // namespace

Board::Board(ElfImage image)
    : image_(std::move(image)), ctx_{scheduler_, timebase_, cpu_.cycle_counter(),
                                     nvic_,      warnings_, [this] { cpu_.request_stop(); }} {
    scs_.attach(bus_);
    bus_.attach(RCC_BASE, 0x400, rcc_);
    bus_.attach(PWR_BASE, 0x400, pwr_);
    bus_.attach(FLASH_IF_BASE, 0x400, flash_);
    bus_.attach(GPIOA_BASE, 0x400, gpioa_);
    bus_.attach(GPIOH_BASE, 0x400, gpioh_);
    bus_.attach(I2C1_BASE, 0x400, i2c_);
    bus_.attach(USART2_BASE, 0x400, usart_);
    bus_.attach(USB_BASE, USB_SIZE, usb_);

    rcc_.on_core_clock([this](uint32_t hz) { core_clock_changed(hz); });
    scheduler_.on_change([this] {
        const auto next = scheduler_.next();
        if (next) {
            cpu_.set_deadline(std::min(cpu_.deadline(), timebase_.cycle_at(*next)));
        }
    });
    gpioa_.watch(PA8, [this](Picoseconds t, bool level) {
        const trace::Band b = band();
        for (trace::Sink* s : sinks_) {
            s->band(to_ns(t), b);
            s->pa8(to_ns(t), level);
        }
    });
    usart_.on_transmit([this](Picoseconds t, uint8_t byte, Picoseconds bit) {
        const trace::Variables v = variables();
        for (trace::Sink* s : sinks_) {
            s->variables(to_ns(t), v);
            s->tx(to_ns(t), byte, bit);
        }
    });
    i2c_.on_event([this](const trace::I2cEvent& e) {
        for (trace::Sink* s : sinks_) {
            s->i2c(e);
        }
    });
    reset();
}

void Board::reset() {
    for (const Segment& seg : image_.segments()) {
        if (!cpu_.load(seg.address, seg.bytes)) {
            char text[96];
            std::snprintf(text, sizeof text, "segment at 0x%08x (%zu bytes) lies outside memory",
                          seg.address, seg.bytes.size());
            throw ElfError(text);
        }
    }
    uint32_t vectors[2] = {0, 0};
    cpu_.read_memory(0, vectors, sizeof vectors);
    cpu_.set_reg(UC_ARM_REG_CONTROL, 0);
    cpu_.set_reg(UC_ARM_REG_MSP, vectors[0]);
    cpu_.set_reg(UC_ARM_REG_SP, vectors[0]);
    cpu_.set_reg(UC_ARM_REG_XPSR_NZCVQG, XPSR_THUMB);
    cpu_.refresh_mode();
    cpu_.set_reg(UC_ARM_REG_PC, vectors[1] & ~1U);
}

Nanoseconds Board::now() const {
    return to_ns(timebase_.ps_at(cpu_.cycles()));
}

bool Board::read_global(std::string_view name, void* out, size_t size) const {
    const auto sym = image_.symbol(name);
    return sym && !sym->function && cpu_.read_memory(sym->address, out, size);
}

trace::Band Board::band() const {
    return {global<int16_t>("min_zval").value_or(0), global<int16_t>("max_zval").value_or(0),
            global<int16_t>("min_yval").value_or(0), global<int16_t>("max_yval").value_or(0)};
}

trace::Variables Board::variables() const {
    trace::Variables v;
    v.gx = global<float>("Gx").value_or(0.0F);
    v.gy = global<float>("Gy").value_or(0.0F);
    v.gz = global<float>("Gz").value_or(0.0F);
    v.newzval = global<int16_t>("newzval").value_or(0);
    v.newyval = global<int16_t>("newyval").value_or(0);
    v.movFB = global<int16_t>("movFB").value_or(0);
    v.movLR = global<int16_t>("movLR").value_or(0);
    v.BV = global<int16_t>("BV").value_or(0);
    return v;
}

void Board::core_clock_changed(uint32_t hz) {
    timebase_.set_core_hz(cpu_.cycles(), hz);
    scs_.core_clock_changed();
    cpu_.request_stop();
    const uint32_t needed = FlashInterface::required_latency(hz, pwr_.vos());
    if (flash_.latency() < needed) {
        char text[96];
        std::snprintf(text, sizeof text, "HCLK %u Hz needs %u flash wait states, ACR has %u", hz,
                      needed, flash_.latency());
        warnings_.report(text);
    }
}

RunResult Board::run(Nanoseconds duration) {
    RunResult result = run_until(duration);
    for (trace::Sink* s : sinks_) {
        s->end(result.time);
    }
    return result;
}

RunResult Board::run_until(Nanoseconds until) {
    const Picoseconds end = to_ps(until);
    run_end_ = end;
    while (!halt_ && timebase_.ps_at(cpu_.cycles()) < end) {
        step(end);
    }
    const Nanoseconds t = halt_ ? halt_->time : std::min(now(), until);
    return {t, halt_, cpu_.cycles(), skipped_};
}

Cycles Board::deadline(Picoseconds end) const {
    const auto next = scheduler_.next();
    const Picoseconds until = next ? std::min(*next, end) : end;
    return std::max(timebase_.cycle_at(until), cpu_.cycles() + 1U);
}

bool Board::masked_pending() const {
    const int n = nvic_.highest_pending();
    return n != 0 && nvic_.group_priority(n) < nvic_.execution_priority(Masks{});
}

void Board::step(Picoseconds end) {
    if (scheduler_.run_until(timebase_.ps_at(cpu_.cycles())) != 0) {
        cpu_.probe().reset(); // a round that straddles an event proves nothing
    }
    if (scs_.reset_requested()) {
        stop_for_good(cpu_.reg(UC_ARM_REG_PC), "system reset request at ");
        return;
    }
    take_exceptions();
    if (halt_) {
        return;
    }
    if (sleeping_) {
        sleep(end);
        return;
    }
    Cycles limit = deadline(end);
    if (masked_pending()) {
        limit = cpu_.cycles() + 1U; // watch every instruction for the mask to drop
    } else if (!scs_.fpu_enabled()) {
        limit = std::min(limit, cpu_.cycles() + NOCP_WATCH);
    }
    const StopInfo stop = cpu_.run(limit);
    if ((cpu_.reg(UC_ARM_REG_CONTROL) & CONTROL_FPCA) != 0 && !scs_.fpu_enabled()) {
        // The engine does not enforce CPACR; an FP instruction has set FPCA.
        raise_fault(exc::USAGE_FAULT, fault_status::CFSR_NOCP, cpu_.last_pc());
        return;
    }
    handle(stop);
}

void Board::take_exceptions() {
    const int n = nvic_.to_take(exceptions_.masks());
    if (n == 0) {
        return;
    }
    sleeping_ = false;
    cpu_.probe().reset();
    if (!exceptions_.enter(n, cpu_.reg(UC_ARM_REG_PC))) {
        stop_for_good(cpu_.reg(UC_ARM_REG_PC), "lockup entering an exception at ");
    }
}

void Board::handle(const StopInfo& stop) {
    switch (stop.reason) {
    case Stop::Deadline:
    case Stop::Requested:
    case Stop::Wfe:
        return;
    case Stop::LoopHead:
        on_loop_head();
        return;
    case Stop::ExceptionReturn:
        cpu_.probe().reset();
        if (!exceptions_.exit(stop.value)) {
            raise_fault(exc::USAGE_FAULT, fault_status::CFSR_INVSTATE, cpu_.last_pc());
        }
        break;
    case Stop::Svc:
        cpu_.probe().reset();
        if (nvic_.would_preempt(exc::SVCALL, exceptions_.masks())) {
            if (!exceptions_.enter(exc::SVCALL, stop.value)) {
                stop_for_good(stop.value, "lockup entering SVCall at ");
            }
        } else {
            raise_fault(exc::HARD_FAULT, 0, stop.value);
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
        raise_fault(exc::BUS_FAULT, fault_status::CFSR_PRECISERR, cpu_.last_pc());
        break;
    case Stop::Unknown:
        warnings_.report("the core stopped for a reason the emulator does not know");
        raise_fault(exc::HARD_FAULT, 0, cpu_.last_pc());
        break;
    }
    cpu_.probe().reset();
}

void Board::raise_fault(int kind, uint32_t status, uint32_t return_address,
                        std::optional<uint32_t> fault_address) {
    cpu_.probe().reset();
    const Masks masks = exceptions_.masks();
    const int priority = nvic_.execution_priority(masks);
    int taken = kind;
    bool forced = false;
    if (kind == exc::HARD_FAULT || !nvic_.enabled(kind) || nvic_.group_priority(kind) >= priority) {
        taken = exc::HARD_FAULT;
        forced = kind != exc::HARD_FAULT;
    }
    if (taken == exc::HARD_FAULT && priority <= -1) {
        stop_for_good(return_address, "lockup in ");
        return;
    }
    scs_.record_fault(status, forced, fault_address);
    if (!exceptions_.enter(taken, return_address)) {
        stop_for_good(return_address, "lockup entering a fault at ");
    }
}

bool Board::wake_possible() const {
    const Masks masks = exceptions_.masks();
    return scheduler_.has_waking_event() ||
           (scs_.systick_interrupting() && nvic_.would_preempt(exc::SYSTICK, masks)) ||
           nvic_.to_take(masks) != 0;
}

void Board::on_loop_head() {
    LoopProbe& probe = cpu_.probe();
    if (probe.state() == LoopProbe::State::Watching) {
        probe_snapshot_ = cpu_.registers();
        bus_.clear_side_effect();
        cpu_.clear_memory_changed();
        probe.begin(cpu_.cycles());
        return;
    }
    const bool unchanged =
        !bus_.side_effect() && !cpu_.memory_changed() && cpu_.registers() == probe_snapshot_;
    const Cycles period = cpu_.cycles() - probe.start();
    if (!unchanged || period == 0) {
        probe.busy(cpu_.cycles());
        return;
    }
    if (!wake_possible()) {
        stop_for_good(probe.head());
        return;
    }
    if (!idle_skipping_) {
        probe.busy(cpu_.cycles());
        return;
    }
    // Whole rounds up to the next event: the state after them is the state now.
    const Cycles target = deadline(run_end_);
    const Cycles rounds = (target - cpu_.cycles()) / period;
    cpu_.skip(rounds * period);
    skipped_ += rounds * period;
    probe.reset();
}

void Board::sleep(Picoseconds end) {
    const int n = nvic_.highest_pending();
    if (n != 0 && nvic_.group_priority(n) < nvic_.execution_priority(Masks{})) {
        sleeping_ = false; // WFI wakes for a pending exception even while PRIMASK masks it
        return;
    }
    const Masks unmasked{};
    const bool wakes = scheduler_.has_waking_event() ||
                       (scs_.systick_interrupting() && nvic_.would_preempt(exc::SYSTICK, unmasked));
    if (!wakes) {
        stop_for_good(cpu_.reg(UC_ARM_REG_PC) - 2U, "WFI with nothing to wake it in ");
        return;
    }
    const Cycles target = deadline(end);
    skipped_ += target - cpu_.cycles();
    cpu_.skip(target - cpu_.cycles());
    cpu_.probe().reset();
}

void Board::stop_for_good(uint32_t pc, const std::string& prefix) {
    const auto f = image_.function_at(pc);
    halt_ = Halt{f ? f->name : "", prefix + image_.describe(pc), pc, now()};
    const std::string_view name = f ? std::string_view(f->name) : std::string_view(halt_->location);
    for (trace::Sink* s : sinks_) {
        s->halt(halt_->time, name);
    }
}

BoardState Board::state() const {
    const ClockTree tree = rcc_.tree();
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
        flash_.latency(),
        pwr_.vos(),
        tree.usart2_selection(),
        tree.i2c1_selection(),
        tree.clk48_selection(),
        usart_.brr(),
        usart_.cr1(),
        i2c_.timingr(),
        i2c_.cr1(),
        i2c_.analog_filter_on(),
        i2c_.digital_filter(),
        nvic_.enabled(usart2),
        nvic_.priority_byte(usart2),
        scs_.systick_ctrl(),
        scs_.systick_reload(),
        nvic_.priority_byte(exc::SYSTICK),
        nvic_.prigroup(),
        usb_.pull_up(),
        scs_.cpacr(),
        scs_.vtor(),
    };
}

} // namespace emu
