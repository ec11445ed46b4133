#include "emu/systick.h"

namespace emu {

namespace {

constexpr Field CSR_ENABLE = bit(0);
constexpr Field CSR_TICKINT = bit(1);
constexpr Field CSR_CLKSOURCE = bit(2); // 1: the core clock, 0: the core clock / 8
constexpr Field CSR_COUNTFLAG = bit(16);
constexpr uint32_t CSR_WRITABLE = CSR_ENABLE.mask() | CSR_TICKINT.mask() | CSR_CLKSOURCE.mask();
constexpr Field RVR_RELOAD{0, 0xFFFFFFU};
constexpr Cycles EXTERNAL_DIVIDER = 8;

} // namespace

SysTick::SysTick(Context& context) : ctx_(context) {
    reset_registers();
}

SysTick::Table SysTick::registers() {
    static constexpr Register<SysTick> TABLE[] = {
        {.offset = 0x0,
         .name = "CSR",
         .writable = CSR_WRITABLE,
         .word = &SysTick::csr_,
         .on_write = &SysTick::write_csr,
         .after_read = &SysTick::csr_read,
         .read_has_side_effects = true},
        {.offset = 0x4,
         .name = "RVR",
         .writable = RVR_RELOAD.mask(),
         .word = &SysTick::rvr_,
         .on_write = &SysTick::write_rvr},
        // The counter changes with every cycle.
        {.offset = 0x8,
         .name = "CVR",
         .writable = RVR_RELOAD.mask(),
         .on_read = &SysTick::read_cvr,
         .on_write = &SysTick::write_cvr,
         .read_has_side_effects = true},
        {.offset = 0xC, .name = "CALIB"}, // no reference calibration given
    };
    return TABLE;
}

bool SysTick::interrupting() const {
    return CSR_ENABLE.is_set(csr_) && CSR_TICKINT.is_set(csr_);
}

Cycles SysTick::divider() const {
    return CSR_CLKSOURCE.is_set(csr_) ? 1U : EXTERNAL_DIVIDER;
}

uint32_t SysTick::current_value() const {
    if (!CSR_ENABLE.is_set(csr_)) {
        return base_value_;
    }
    const Cycles k = ticks_now() - base_tick_;
    if (k <= base_value_) {
        return static_cast<uint32_t>(base_value_ - k);
    }
    if (rvr_ == 0) {
        return 0;
    }
    const Cycles since_reload = k - base_value_ - 1U;
    return static_cast<uint32_t>(rvr_ - since_reload % (static_cast<Cycles>(rvr_) + 1U));
}

void SysTick::rebase(uint32_t value) {
    base_value_ = value;
    base_tick_ = ticks_now();
    schedule_wrap();
}

void SysTick::schedule_wrap() {
    ctx_.scheduler.cancel(wrap_event_);
    wrap_event_ = 0;
    if (!CSR_ENABLE.is_set(csr_)) {
        return;
    }
    // The next count from 1 to 0.
    if (base_value_ > 0) {
        wrap_tick_ = base_tick_ + base_value_;
    } else if (rvr_ > 0) {
        wrap_tick_ = base_tick_ + 1U + rvr_;
    } else {
        return;
    }
    const Picoseconds at = ctx_.timebase.ps_at(wrap_tick_ * divider());
    wrap_event_ = ctx_.scheduler.at(
        at, [this](Picoseconds) { on_wrap(); }, false);
}

void SysTick::on_wrap() {
    wrap_event_ = 0;
    if (CSR_TICKINT.is_set(csr_)) {
        ctx_.pend(exc::SYSTICK);
    }
    count_to_zero(1);
}

// `count` counts to 0, from the one due on: COUNTFLAG set, the counter at 0 since the last of
// them, and the next one scheduled.
void SysTick::count_to_zero(Cycles count) {
    csr_ |= CSR_COUNTFLAG.mask();
    base_tick_ = wrap_tick_ + (count - 1U) * (Cycles{rvr_} + 1U);
    base_value_ = 0;
    schedule_wrap();
}

std::optional<Cycles> SysTick::next_wrap_cycle() const {
    if (wrap_event_ == 0) {
        return std::nullopt;
    }
    return wrap_tick_ * divider();
}

void SysTick::skip_wraps(Cycles count) {
    if (count != 0 && wrap_event_ != 0) {
        count_to_zero(count);
    }
}

void SysTick::core_clock_changed() {
    schedule_wrap();
}

uint32_t SysTick::read_cvr(uint32_t /*index*/) const {
    return current_value();
}

void SysTick::csr_read() {
    csr_ &= ~CSR_COUNTFLAG.mask();
}

void SysTick::write_csr(const WriteAccess& access) {
    const uint32_t value_now = current_value();
    csr_ = (csr_ & CSR_COUNTFLAG.mask()) | (access.value & access.writable);
    rebase(value_now);
}

void SysTick::write_rvr(const WriteAccess& access) {
    const uint32_t value_now = current_value();
    rvr_ = access.value & access.writable;
    rebase(value_now);
}

// Any write clears the counter and COUNTFLAG.
void SysTick::write_cvr(const WriteAccess& /*access*/) {
    csr_ &= ~CSR_COUNTFLAG.mask();
    rebase(0);
}

} // namespace emu
