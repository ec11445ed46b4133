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
    const Sighting* found = sighting(address);
    const bool seen = found != nullptr;
    const Cycles earlier = seen ? found->cycles : 0; // when it was last seen
    if (rounds_ > 0 && live) {
        if (address == candidate_) {
            round_ = cycles - candidate_seen_;
            candidate_seen_ = cycles;
            return ++rounds_ >= ROUNDS_BEFORE_PROBE && cycles >= busy_until_;
        }
        if (rounds_ > 1) {
            return false; // a loop is being watched: only its head counts, the other jumps are its
                          // body
        }
        // A candidate seen once gives way to a jump target that comes round again before it does
        // (a function called twice, say, before the wait inside it).
        if (seen && earlier > candidate_seen_) {
            round_ = cycles - earlier;
            candidate_ = address;
            candidate_seen_ = cycles;
        }
        remember(address, cycles);
        return false;
    }
    remember(address, cycles);
    if (seen) {
        candidate_ = address;
        candidate_seen_ = cycles;
        round_ = FIRST_ROUND;
        rounds_ = 1;
        return false;
    }
    rounds_ = 0;
    return false;
}

LoopProbe::Sighting* LoopProbe::sighting(uint32_t address) {
    auto* const found = std::find_if(recent_.begin(), recent_.end(),
                                     [address](const Sighting& s) { return s.address == address; });
    return found == recent_.end() ? nullptr : &*found;
}

void LoopProbe::remember(uint32_t address, Cycles cycles) {
    if (Sighting* known = sighting(address)) {
        known->cycles = cycles;
        return;
    }
    recent_.at(next_slot_) = {address, cycles};
    next_slot_ = (next_slot_ + 1) % recent_.size();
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
