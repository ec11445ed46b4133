// Spots a loop that the core keeps running round, so that the board can check whether one
// round changes anything. The core's instruction hook calls on_jump for every non-sequential
// instruction; a true result stops the core at that instruction, before it executes.
#pragma once

#include "emu/timebase.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace emu {

class LoopProbe {
  public:
    enum class State { Watching, Probing };

    // A jump arrived at `address` after `cycles` cycles. (The look-away is checked inline: with
    // skipping off it covers most of the jumps of every instruction hook.)
    bool on_jump(uint32_t address, Cycles cycles) {
        return cycles > away_until_ && seen_jump(address, cycles);
    }

    // The board starts checking a round at the loop head.
    void begin(Cycles cycles) {
        state_ = State::Probing;
        start_ = cycles;
    }
    // The round showed a change: probe no loop for a while (the heads of one loop take turns,
    // so the hold-off is for all of them).
    void busy(Cycles cycles);
    // Back to watching (after a skip, an exception or an event).
    void reset();
    // Back to watching from cycle `end` on, the jumps up to it unseen: the rounds of a wait that
    // run although they could be skipped leave the probe as a skip over them would.
    void look_away_until(Cycles end) {
        reset();
        away_until_ = end;
    }

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] uint32_t head() const { return candidate_; }
    [[nodiscard]] Cycles start() const { return start_; }

  private:
    // A jump target seen lately, and when it was last.
    struct Sighting {
        uint32_t address = 0;
        Cycles cycles = 0;
    };
    bool seen_jump(uint32_t address, Cycles cycles);
    [[nodiscard]] Sighting* sighting(uint32_t address);
    void remember(uint32_t address, Cycles cycles);

    static constexpr int ROUNDS_BEFORE_PROBE = 2;
    static constexpr Cycles MAX_ROUND = 4096; // the longest round looked for
    static constexpr Cycles SLACK = 16;
    // How long a new candidate waits for its second round: a jump target that only looked like
    // a loop head must not keep the real one from being seen.
    static constexpr Cycles FIRST_ROUND = 256;
    static constexpr Cycles BUSY_HOLD_OFF = 20'000;

    State state_ = State::Watching;
    std::array<Sighting, 8> recent_{};
    size_t next_slot_ = 0;
    uint32_t candidate_ = 0;
    Cycles candidate_seen_ = 0;
    Cycles round_ = 0; // the last round's length
    int rounds_ = 0;
    Cycles start_ = 0;
    Cycles busy_until_ = 0;
    Cycles away_until_ = 0;
};

} // namespace emu
