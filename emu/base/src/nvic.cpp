#include "emu/nvic.h"

#include <algorithm>

namespace emu {

void Nvic::reset() {
    Nvic fresh;
    fresh.clock_ = std::move(clock_);
    fresh.longest_wait_ = longest_wait_;
    *this = std::move(fresh);
}

void Nvic::set_active(int number, bool active) {
    if (active && clock_ && pending(number)) {
        const uint64_t waited = clock_() - pended_at_.at(index(number));
        if (waited > longest_wait_.nanoseconds || longest_wait_.number == 0) {
            longest_wait_ = {number, waited};
        }
    }
    set(active_, active_count_, number, active);
}

bool Nvic::enabled(int number) const {
    const bool configurable_fault =
        number == exc::MEM_MANAGE || number == exc::BUS_FAULT || number == exc::USAGE_FAULT;
    if (number >= exc::FIRST_IRQ || configurable_fault) {
        return enabled_.at(index(number));
    }
    return true;
}

void Nvic::set_level(int irq, bool high) {
    levels_.at(static_cast<size_t>(irq)) = high;
    if (high) {
        set_pending(exc::FIRST_IRQ + irq, true);
    }
}

int Nvic::group_priority(int number) const {
    if (number <= exc::HARD_FAULT) {
        return number - 4; // NMI -2, HardFault -1 (reset -3 is never taken here)
    }
    return group_of_byte(priority_byte(number));
}

int Nvic::execution_priority(const Masks& masks) const {
    int priority = THREAD_PRIORITY;
    for (int n = exc::NMI; active_count_ != 0 && n < exc::COUNT; ++n) {
        if (active(n)) {
            priority = std::min(priority, group_priority(n));
        }
    }
    if (masks.basepri != 0) {
        priority = std::min(priority, group_of_byte(masks.basepri & PRIORITY_BITS_MASK));
    }
    if (masks.primask) {
        priority = std::min(priority, 0);
    }
    if (masks.faultmask) {
        priority = std::min(priority, -1);
    }
    return priority;
}

int Nvic::highest_pending() const {
    int best = 0;
    int best_group = THREAD_PRIORITY;
    int best_byte = THREAD_PRIORITY;
    for (int n = exc::NMI; pending_count_ != 0 && n < exc::COUNT; ++n) {
        if (!pending(n) || !enabled(n)) {
            continue;
        }
        const int group = group_priority(n);
        const int byte = n <= exc::HARD_FAULT ? group : priority_byte(n);
        if (group < best_group || (group == best_group && byte < best_byte)) {
            best = n;
            best_group = group;
            best_byte = byte;
        }
    }
    return best;
}

int Nvic::to_take(const Masks& masks) const {
    const int n = highest_pending();
    return n != 0 && group_priority(n) < execution_priority(masks) ? n : 0;
}

} // namespace emu
