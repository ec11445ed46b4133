// The chip under a debugger: runs that stop at breakpoints, watchpoints and fault entries,
// single steps, and memory and registers as a probe sees them. The core runs exactly as it does
// without a debugger; a stop only ends a run of the engine early, which the run loop already
// allows for, so the events come out the same.
#include "emu/chip.h"

#include <algorithm>

namespace emu {
namespace {

constexpr size_t WORD = 4;

bool is_fault(int exception) {
    return exception >= exc::HARD_FAULT && exception <= exc::USAGE_FAULT;
}

} // namespace

// True at the first instruction of exception `number`'s handler: entered, not returned to.
bool Chip::at_handler_entry(int number) const {
    uint32_t vector = 0;
    const uint32_t slot = models_->scs.vtor() + static_cast<uint32_t>(number) * 4U;
    return cpu_.read_memory(slot, &vector, sizeof vector) &&
           (vector & ~1U) == cpu_.reg(UC_ARM_REG_PC);
}

std::optional<DebugStop> Chip::debug_event(int exception_before) const {
    if (cpu_.breakpoint_hit()) {
        return DebugStop{DebugStop::Kind::Breakpoint};
    }
    if (const auto hit = cpu_.watchpoint_hit()) {
        return DebugStop{DebugStop::Kind::Watchpoint, *hit};
    }
    if (halt_) {
        return DebugStop{DebugStop::Kind::Halt};
    }
    const int now = models_->exceptions.current();
    if (now != exception_before && is_fault(now) && at_handler_entry(now)) {
        return DebugStop{DebugStop::Kind::Fault, {}, now};
    }
    return std::nullopt;
}

DebugStop Chip::debug_run(Nanoseconds until) {
    const Picoseconds end = to_ps(until);
    run_end_ = end;
    cpu_.clear_hits();
    while (!halt_ && timebase_.ps_at(cpu_.cycles()) < end) {
        const int before = models_->exceptions.current();
        step(end);
        if (const auto stop = debug_event(before)) {
            return *stop;
        }
    }
    return DebugStop{halt_ ? DebugStop::Kind::Halt : DebugStop::Kind::Time};
}

// Stops where the core enters an exception that is due, before the handler's first
// instruction, as a core stepped by a probe does; otherwise runs with a deadline of one
// instruction. An exception is due only after the events due now, and not while the reset request
// or an invalid state is to be taken first (step() takes those).
bool Chip::exception_due() {
    if (models_->scs.reset_requested() || !models_->exceptions.thumb()) {
        return false;
    }
    scheduler_.run_until(timebase_.ps_at(cpu_.cycles()));
    return nvic_.to_take(models_->exceptions.masks()) != 0;
}

DebugStop Chip::debug_step(Nanoseconds until) {
    const Picoseconds end = to_ps(until);
    run_end_ = end;
    cpu_.clear_hits();
    core_state_changed(); // no loop is skipped in the middle of a step
    const uint32_t pc = cpu_.reg(UC_ARM_REG_PC);
    const Cycles executed = cpu_.cycles() - idle_.skipped();
    std::optional<DebugStop> stop;
    while (!halt_ && timebase_.ps_at(cpu_.cycles()) < end) {
        const int before = models_->exceptions.current();
        if (exception_due()) {
            take_exceptions();
            stop = debug_event(before);
            break;
        }
        step(sleeping_ ? end : std::min(end, timebase_.ps_at(cpu_.cycles() + 1)));
        stop = debug_event(before);
        if (stop || cpu_.cycles() - idle_.skipped() != executed || cpu_.reg(UC_ARM_REG_PC) != pc) {
            break;
        }
    }
    core_state_changed();
    return stop.value_or(DebugStop{halt_ ? DebugStop::Kind::Halt : DebugStop::Kind::Time});
}

bool Chip::add_watchpoint(WatchKind kind, uint32_t address, uint32_t length) {
    if (!in_sram(address, length)) {
        return false;
    }
    cpu_.add_watchpoint(kind, address, length);
    idle_.set_suspended(cpu_.watches_reads());
    return true;
}

bool Chip::remove_watchpoint(WatchKind kind, uint32_t address, uint32_t length) {
    const bool removed = cpu_.remove_watchpoint(kind, address, length);
    idle_.set_suspended(cpu_.watches_reads());
    return removed;
}

bool Chip::debug_read(uint32_t address, std::span<uint8_t> out) const {
    if (cpu_.read_memory(address, out.data(), out.size())) {
        return true;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        const auto word = in_register_space(at) ? bus_.peek(at) : std::nullopt;
        if (!word) {
            return false;
        }
        out[i] = static_cast<uint8_t>(*word >> (8U * (at % WORD)));
    }
    return true;
}

bool Chip::debug_write(uint32_t address, std::span<const uint8_t> bytes) {
    core_state_changed(); // a round that the debugger changed proves nothing
    if (cpu_.debug_write(address, bytes)) {
        return true;
    }
    const uint32_t last = address + static_cast<uint32_t>(bytes.size()) - 1U;
    if (bytes.empty() || !in_register_space(address) || !in_register_space(last)) {
        return false;
    }
    const bool words = address % WORD == 0 && bytes.size() % WORD == 0;
    const size_t width = words ? WORD : 1;
    for (size_t i = 0; i < bytes.size(); i += width) {
        uint32_t value = 0;
        for (size_t b = 0; b < width; ++b) {
            value |= uint32_t{bytes[i + b]} << (8U * b);
        }
        bus_.write(address + static_cast<uint32_t>(i), static_cast<unsigned>(width), value);
    }
    return true;
}

void Chip::set_core_register(int id, uint32_t value) {
    core_state_changed();
    cpu_.set_reg(id, id == UC_ARM_REG_PC ? value & ~1U : value);
    if (id == UC_ARM_REG_CONTROL || id == UC_ARM_REG_XPSR_NZCVQG) {
        cpu_.refresh_mode();
    }
}

} // namespace emu
