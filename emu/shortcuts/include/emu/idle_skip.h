// Skipping of the cycles in which the core only waits. At a loop head that the loop probe found,
// one round is checked: when it changed no register, no memory and no peripheral state (reads
// of status registers are pure), the core is waiting, and whole rounds up to the next event can
// be skipped, since the state after them is the state now. A sleeping core (WFI) is skipped the
// same way up to its wake-up.
#pragma once

#include "emu/bus.h"
#include "emu/cpu.h"
#include "emu/shortcuts.h"
#include "emu/timebase.h"

namespace emu {

class IdleSkipper {
  public:
    IdleSkipper(Cpu& cpu, Bus& bus) : cpu_(cpu), bus_(bus) {}

    // Idle skipping off: waiting loops run every round; the interpreter off: the rounds checked
    // and the waits skipped go on in the engine; tick folding is the chip's to honour.
    void set_shortcuts(const Shortcuts& shortcuts) { shortcuts_ = shortcuts; }
    [[nodiscard]] const Shortcuts& shortcuts() const { return shortcuts_; }
    // While suspended, waiting loops run every round whatever the shortcuts say (a debugger's
    // watchpoint on reads must see the reads of every round).
    void set_suspended(bool on) { suspended_ = on; }
    [[nodiscard]] bool suspended() const { return suspended_; }

    // At a loop head: starts checking a round, or ends the round being checked. True when that
    // round changed nothing, so the core waits for an event.
    bool round_was_idle();
    // The core waits in its loop: skips whole rounds up to cycle `target`.
    void skip_rounds(Cycles target);
    // The core sleeps until cycle `target`.
    void sleep_until(Cycles target);

    // Whether waiting loops may be skipped now.
    [[nodiscard]] bool skipping() const { return shortcuts_.idle_skipping && !suspended_; }
    // The length of the round last found idle.
    [[nodiscard]] Cycles period() const { return period_; }
    // The caller did `ticks` ticks of a wait at once, `cycles` in all, `waiting` of them in the
    // loop's rounds; back to watching.
    void folded(Cycles cycles, uint64_t ticks, Cycles waiting);

    // Cycles skipped so far, in loops and asleep; ticks done at once, and in how many pieces.
    [[nodiscard]] Cycles skipped() const { return skipped_; }
    [[nodiscard]] uint64_t ticks_folded() const { return ticks_folded_; }
    [[nodiscard]] uint64_t folds() const { return folds_; }
    // Cycles the core spent waiting: in rounds of loops found idle (run or skipped) and asleep.
    [[nodiscard]] Cycles waited() const { return waited_; }

  private:
    // `cycles` pass without the core: counted as skipped, the probe back to watching.
    void pass(Cycles cycles);
    // The round checked is not repeated by a skip: its instructions are not kept for the counts.
    void end_round() const;

    Cpu& cpu_;
    Bus& bus_;
    // The rounds and handlers of a wait run best outside the engine.
    void prefer_interpreter() const;

    Shortcuts shortcuts_;
    bool suspended_ = false;
    CoreRegisters snapshot_;
    Cycles period_ = 0;
    Cycles skipped_ = 0;
    Cycles waited_ = 0;
    uint64_t ticks_folded_ = 0;
    uint64_t folds_ = 0;
};

} // namespace emu
