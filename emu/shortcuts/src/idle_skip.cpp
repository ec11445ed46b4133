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
        if (ExecutionCounts* counts = cpu_.execution_counts()) {
            counts->begin_round();
        }
        return false;
    }
    const bool unchanged =
        !bus_.side_effect() && !cpu_.memory_changed() && cpu_.registers() == snapshot_;
    period_ = cpu_.cycles() - probe.start();
    // A round too long to be kept for the counts is run, not skipped.
    const ExecutionCounts* counts = cpu_.execution_counts();
    if (!unchanged || period_ == 0 || (counts != nullptr && !counts->round_kept())) {
        probe.busy(cpu_.cycles());
        end_round();
        return false;
    }
    waited_ += period_;
    return true;
}

void IdleSkipper::end_round() const {
    if (ExecutionCounts* counts = cpu_.execution_counts()) {
        counts->end_round();
    }
}

void IdleSkipper::skip_rounds(Cycles target) {
    LoopProbe& probe = cpu_.probe();
    if (suspended_) {
        probe.busy(cpu_.cycles());
        end_round();
        return;
    }
    const Cycles rounds = (target - cpu_.cycles()) / period_;
    waited_ += rounds * period_;
    if (!shortcuts_.idle_skipping) {
        // The rounds run, unseen by the probe, so that what it finds after them (a loop that
        // nothing can end, a halt) it finds at the cycle it would have after a skip.
        probe.look_away_until(cpu_.cycles() + rounds * period_);
        end_round();
        return;
    }
    if (ExecutionCounts* counts = cpu_.execution_counts()) {
        counts->repeat_round(rounds);
    }
    pass(rounds * period_);
}

void IdleSkipper::folded(Cycles cycles, uint64_t ticks, Cycles waiting) {
    end_round();
    waited_ += waiting;
    ticks_folded_ += ticks;
    ++folds_;
    pass(cycles);
}

void IdleSkipper::sleep_until(Cycles target) {
    waited_ += target - cpu_.cycles();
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
