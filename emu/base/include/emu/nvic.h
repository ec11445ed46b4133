// The exception state of the Cortex-M4 as the NVIC and the SCB hold it: pending and active
// exceptions, interrupt enables, priorities (4 implemented bits) and the priority grouping,
// and from these the execution priority and the exception to take next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace emu {

namespace exc {
inline constexpr int NMI = 2;
inline constexpr int HARD_FAULT = 3;
inline constexpr int MEM_MANAGE = 4;
inline constexpr int BUS_FAULT = 5;
inline constexpr int USAGE_FAULT = 6;
inline constexpr int SVCALL = 11;
inline constexpr int DEBUG_MONITOR = 12;
inline constexpr int PENDSV = 14;
inline constexpr int SYSTICK = 15;
inline constexpr int FIRST_IRQ = 16;
inline constexpr int IRQ_LINES = 85;
inline constexpr int COUNT = FIRST_IRQ + IRQ_LINES;
} // namespace exc

// Priority of thread mode with nothing active and no mask.
inline constexpr int THREAD_PRIORITY = 256;

// The special registers that raise the execution priority.
struct Masks {
    bool primask = false;
    bool faultmask = false;
    uint8_t basepri = 0;
};

class Nvic {
  public:
    static constexpr uint8_t PRIORITY_BITS_MASK = 0xF0;
    static constexpr uint32_t PRIGROUP_MASK = 0x7U;
    static constexpr uint32_t PRIORITY_BYTE_MASK = 0xFFU;

    void set_pending(int number, bool pending) {
        if (pending && !pending_.at(index(number)) && clock_) {
            pended_at_.at(index(number)) = clock_();
        }
        set(pending_, pending_count_, number, pending);
    }
    [[nodiscard]] bool pending(int number) const { return pending_.at(index(number)); }
    void set_active(int number, bool active);
    [[nodiscard]] bool active(int number) const { return active_.at(index(number)); }
    void set_enabled(int number, bool enabled) { enabled_.at(index(number)) = enabled; }
    // IRQs by NVIC enable; MemManage, BusFault and UsageFault by SHCSR; the others always.
    [[nodiscard]] bool enabled(int number) const;
    // An interrupt line's level: a high line pends its IRQ, also again after its handler.
    void set_level(int irq, bool high);
    [[nodiscard]] bool level(int irq) const { return levels_.at(static_cast<size_t>(irq)); }

    void set_priority(int number, uint8_t value) {
        priority_.at(index(number)) = value & PRIORITY_BITS_MASK;
    }
    [[nodiscard]] uint8_t priority_byte(int number) const { return priority_.at(index(number)); }
    void set_prigroup(uint32_t group) { prigroup_ = group & PRIGROUP_MASK; }
    [[nodiscard]] uint32_t prigroup() const { return prigroup_; }

    // Pre-emption (group) priority: -3..-1 for the fixed ones, else the masked byte.
    [[nodiscard]] int group_priority(int number) const;
    [[nodiscard]] int execution_priority(const Masks& masks) const;
    // The enabled pending exception of highest priority, or 0.
    [[nodiscard]] int highest_pending() const;
    // The exception that pre-empts now, or 0.
    [[nodiscard]] int to_take(const Masks& masks) const;
    // Would `number`, once pending, pre-empt now?
    [[nodiscard]] bool would_preempt(int number, const Masks& masks) const {
        return enabled(number) && group_priority(number) < execution_priority(masks);
    }
    // The exception the core is executing (IPSR), kept by the exception unit.
    void set_current(int number) { current_ = number; }
    [[nodiscard]] int current() const { return current_; }
    // Number of active exceptions (RETTOBASE in ICSR is "exactly one").
    [[nodiscard]] int active_count() const { return active_count_; }

    // Back to the reset state, keeping the timing of waits and the longest so far.
    void reset();

    // From now on, the time from an exception's pending to its activation is kept, on `clock`
    // (nanoseconds); the longest so far, and whose (0: none yet).
    void time_waits(std::function<uint64_t()> clock) { clock_ = std::move(clock); }
    struct Wait {
        int number = 0;
        uint64_t nanoseconds = 0;
    };
    [[nodiscard]] const Wait& longest_wait() const { return longest_wait_; }

  private:
    static size_t index(int number) { return static_cast<size_t>(number); }
    std::function<uint64_t()> clock_;
    std::array<uint64_t, exc::COUNT> pended_at_{};
    Wait longest_wait_;
    // Sets one flag and keeps the count of set flags, so that the common case, nothing
    // pending or active, costs no scan.
    static void set(std::array<bool, exc::COUNT>& flags, int& count, int number, bool on) {
        bool& flag = flags.at(index(number));
        count += static_cast<int>(on) - static_cast<int>(flag);
        flag = on;
    }
    [[nodiscard]] int group_of_byte(uint8_t value) const {
        return static_cast<int>(value & (PRIORITY_BYTE_MASK << (prigroup_ + 1U)) &
                                PRIORITY_BYTE_MASK);
    }

    std::array<bool, exc::COUNT> pending_{};
    std::array<bool, exc::COUNT> active_{};
    std::array<bool, exc::COUNT> enabled_{};
    std::array<bool, exc::IRQ_LINES> levels_{};
    std::array<uint8_t, exc::COUNT> priority_{};
    uint32_t prigroup_ = 0;
    int current_ = 0;
    int pending_count_ = 0;
    int active_count_ = 0;
};

} // namespace emu
