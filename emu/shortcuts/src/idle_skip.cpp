#include "emu/idle_skip.h"

namespace emu {

bool IdleSkipper::round_was_idle() {
    LoopProbe& probe = cpu_.probe();
    if (probe.state() == LoopProbe::State::Watching) {
        if (skipping()) {
            prefer_interpreter(); // the round checked, and what follows it
        }
        snapshot_ = cpu_.registers();
        bus_.clear_side_effect();
        cpu_.clear_memory_changed();
        probe.begin(cpu_.cycles());
        return false;
    }
    const bool unchanged =
        !bus_.side_effect() && !cpu_.memory_changed() && cpu_.registers() == snapshot_;
    period_ = cpu_.cycles() - probe.start();
    if (!unchanged || period_ == 0) {
        probe.busy(cpu_.cycles());
        return false;
    }
    return true;
}

void IdleSkipper::skip_rounds(Cycles target) {
    LoopProbe& probe = cpu_.probe();
    if (suspended_) {
        probe.busy(cpu_.cycles());
        return;
    }
    const Cycles rounds = (target - cpu_.cycles()) / period_;
    if (!shortcuts_.idle_skipping) {
        // The rounds run, unseen by the probe, so that what it finds after them (a loop that
        // nothing can end, a halt) it finds at the cycle it would have after a skip.
        probe.look_away_until(cpu_.cycles() + rounds * period_);
        return;
    }
    pass(rounds * period_);
}

void IdleSkipper::folded(Cycles cycles, uint64_t ticks) {
    ticks_folded_ += ticks;
    ++folds_;
    pass(cycles);
}

void IdleSkipper::sleep_until(Cycles target) {
    pass(target - cpu_.cycles());
}

void IdleSkipper::pass(Cycles cycles) {
    cpu_.skip(cycles);
    skipped_ += cycles;
    cpu_.probe().reset();
    prefer_interpreter();
}

void IdleSkipper::prefer_interpreter() const {
    if (shortcuts_.interpreter) {
        cpu_.interpret(true);
    }
}

} // namespace emu
