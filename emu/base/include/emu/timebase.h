// Emulated time. The core executes one instruction per cycle at the core clock in force; time
// since reset in picoseconds follows from the cycle count and the clock's history, in whole
// numbers, so that a run repeats bit for bit.
#pragma once

#include "vtime/vtime.h"

#include <cstdint>

namespace emu {

using vtime::Picoseconds;
using vtime::PS_PER_SECOND;
using Cycles = uint64_t;

class Timebase {
  public:
    explicit Timebase(uint32_t core_hz) : hz_(core_hz) {}

    [[nodiscard]] uint32_t core_hz() const { return hz_; }
    [[nodiscard]] Picoseconds ps_at(Cycles cycles) const {
        return epoch_ps_ + ps_of(cycles - epoch_cycles_);
    }
    // The first cycle at or after time `ps` (never before the clock's last change).
    [[nodiscard]] Cycles cycle_at(Picoseconds ps) const {
        if (ps <= epoch_ps_) {
            return epoch_cycles_;
        }
        const Picoseconds span = ps - epoch_ps_;
        Cycles c = ps_per_cycle_ != 0 ? span / ps_per_cycle_ : mul_div(span, hz_, PS_PER_SECOND);
        if (ps_of(c) < span) {
            ++c;
        }
        return epoch_cycles_ + c;
    }
    // The core clock changes at cycle `now`.
    void set_core_hz(Cycles now, uint32_t hz) {
        epoch_ps_ = ps_at(now);
        epoch_cycles_ = now;
        hz_ = hz;
        ps_per_cycle_ = whole_ps_per_cycle(hz);
    }

  private:
    static uint64_t mul_div(uint64_t a, uint64_t b, uint64_t c) {
        __extension__ using Wide = unsigned __int128;
        return static_cast<uint64_t>(static_cast<Wide>(a) * b / c);
    }

    // The picoseconds of `cycles` cycles at the clock in force, rounded down.
    [[nodiscard]] Picoseconds ps_of(Cycles cycles) const {
        return ps_per_cycle_ != 0 ? cycles * ps_per_cycle_ : mul_div(cycles, PS_PER_SECOND, hz_);
    }

    // A clock that divides a second into whole picoseconds (4, 16, 80 MHz) needs no wide division:
    // the same numbers come from a multiply.
    static constexpr Picoseconds whole_ps_per_cycle(uint32_t hz) {
        return hz != 0 && PS_PER_SECOND % hz == 0 ? PS_PER_SECOND / hz : 0;
    }

    uint32_t hz_;
    Picoseconds ps_per_cycle_ = whole_ps_per_cycle(hz_);
    Picoseconds epoch_ps_ = 0;
    Cycles epoch_cycles_ = 0;
};

} // namespace emu
