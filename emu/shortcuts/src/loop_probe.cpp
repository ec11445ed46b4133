#include "emu/loop_probe.h"

#include <algorithm>

namespace emu {

bool LoopProbe::seen_jump(uint32_t address, Cycles cycles) {
    // A loop is left when a round takes far longer than the last one did.
    const bool live = cycles - candidate_seen_ <= std::min(2U * round_ + SLACK, MAX_ROUND);
    if (state_ == State::Probing) {
        if (!live) {
            reset(); // the loop was left: this round proves nothing
            return false;
        }
        return address == candidate_;
    }
    if (rounds_ > 0 && live) {
        // A loop is being watched: only its head counts, the other jumps are its body.
        if (address != candidate_) {
            return false;
        }
        round_ = cycles - candidate_seen_;
        candidate_seen_ = cycles;
        return ++rounds_ >= ROUNDS_BEFORE_PROBE && cycles >= busy_until_;
    }
    if (std::find(recent_.begin(), recent_.end(), address) != recent_.end()) {
        candidate_ = address;
        candidate_seen_ = cycles;
        round_ = FIRST_ROUND;
        rounds_ = 1;
        return false;
    }
    rounds_ = 0;
    recent_.at(next_slot_) = address;
    next_slot_ = (next_slot_ + 1) % recent_.size();
    return false;
}

void LoopProbe::busy(Cycles cycles) {
    busy_until_ = cycles + BUSY_HOLD_OFF;
    reset();
}

void LoopProbe::reset() {
    state_ = State::Watching;
    rounds_ = 0;
}

} // namespace emu
