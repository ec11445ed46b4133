// Spots a loop that the core keeps running round, so that the board can check whether one
// round changes anything. The core's instruction hook calls on_jump for every non-sequential
// instruction; a true result stops the core at that instruction, before it executes.
#pragma once

#include "emu/timebase.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace emu {

class LoopProbe {
  public:
    enum class State { Watching, Probing };

    // A jump arrived at `address` after `cycles` cycles.
    bool on_jump(uint32_t address, Cycles cycles);

    // The board starts checking a round at the loop head.
    void begin(Cycles cycles) {
        state_ = State::Probing;
        start_ = cycles;
    }
    // The round showed a change: probe no loop for a while (the heads of one loop take turns,
    // so the hold-off is for all of them).
    void busy(Cycles cycles);
    // Back to watching anew (after a fault, a reset, a debugger's change).
    void reset();
    // An event or an exception came: a round being checked proves nothing, but the loop stays
    // watched, so that a short handler that returns into it costs no new search for its head.
    // The round that the core comes back into is cut in two, so the check waits for a whole one.
    void interrupted() {
        state_ = State::Watching;
        rounds_ = std::min(rounds_, ROUNDS_BEFORE_PROBE - 2);
    }
    // Whole rounds were skipped: the core is at the head again at `cycles`.
    void skipped(Cycles cycles) {
        state_ = State::Watching;
        candidate_seen_ = cycles;
    }

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] uint32_t head() const { return candidate_; }
    [[nodiscard]] Cycles start() const { return start_; }

  private:
    static constexpr int ROUNDS_BEFORE_PROBE = 3;
    static constexpr Cycles MAX_ROUND = 4096; // the longest round looked for
    static constexpr Cycles SLACK = 16;
    // How long a new candidate waits for its second round: a jump target that only looked like
    // a loop head must not keep the real one from being seen.
    static constexpr Cycles FIRST_ROUND = 256;
    static constexpr Cycles BUSY_HOLD_OFF = 20'000;

    State state_ = State::Watching;
    std::array<uint32_t, 8> recent_{};
    size_t next_slot_ = 0;
    uint32_t candidate_ = 0;
    Cycles candidate_seen_ = 0;
    Cycles round_ = 0; // the last round's length
    int rounds_ = 0;
    Cycles start_ = 0;
    Cycles busy_until_ = 0;
};

} // namespace emu
