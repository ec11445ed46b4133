// How often each instruction of flash ran and how often each conditional branch (B<c>, CBZ,
// CBNZ) was taken: the coverage of the image, exact whatever shortcuts are on; and, when asked,
// the cycles by call stack (call_stacks.h). An instruction in an IT block runs only when its
// condition holds (otherwise it does nothing, as the architecture has it), so only then is it
// counted as run; otherwise as skipped, its cycle in its stack. The core counts what it runs and
// what its IT blocks pass over (it_block.h), in the engine and
// in the interpreter; a wait whose rounds are skipped counts its checked round once per round
// skipped, and ticks done at once count the handler's path and the loop's rounds as taking each
// tick would have.
#pragma once

#include "emu/call_stacks.h"
#include "emu/memory_map.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace emu {

class ExecutionCounts {
  public:
    // The instruction's two halfwords at an address of flash; false where there is none.
    using Fetch = std::function<bool(uint32_t address, uint16_t& first, uint16_t& second)>;

    explicit ExecutionCounts(Fetch fetch);

    static constexpr unsigned XPSR = 16;

    // The instruction at `pc` runs once, a conditional branch's condition read with `reg`: r0-r12,
    // or xPSR for XPSR.
    template <typename Read> void ran(uint32_t pc, const Read& reg) {
        const std::optional<std::size_t> at = slot(pc);
        if (!at) {
            return;
        }
        const Decoded insn = decoded(*at, pc);
        if (insn.kind == Kind::Other || insn.kind == Kind::Call) [[likely]] {
            ran_plain(*at, pc, insn, false);
            return;
        }
        bool taken = false;
        if (insn.kind == Kind::Conditional) {
            taken = condition_holds(insn.operand, reg(XPSR));
        } else if (insn.kind == Kind::Cbz || insn.kind == Kind::Cbnz) {
            taken = (reg(insn.operand) == 0) == (insn.kind == Kind::Cbz);
        }
        ran_plain(*at, pc, insn, taken);
    }
    // The instruction at `pc`, of an IT block, was passed over: its condition failed.
    void skipped_over(uint32_t pc);
    // The instructions of `path` ran `times` times over, each followed by the next and the last
    // by `then`, with nothing between them (a trace of the tick handler, `handler`, or a round of
    // a loop).
    void ran_path(std::span<const uint32_t> path, uint32_t then, uint64_t times,
                  bool handler = false);

    // From now on, the cycles are also kept by call stack (the cycle profile), with the
    // functions `function_of` tells.
    void track_stacks(CallStacks::FunctionOf function_of);
    [[nodiscard]] const CallStacks* stacks() const { return stacks_ ? &*stacks_ : nullptr; }
    // The exception unit took an exception, or returned from one (for the stacks).
    void entered_exception();
    void returned_from_exception();

    // A loop's round is checked from here: what runs is kept, up to a bound, to repeat it.
    void begin_round();
    // Whether the round checked so far is kept whole (a round beyond the bound is not).
    [[nodiscard]] bool round_kept() const { return keeping_ && !round_overflowed_; }
    // The round checked ran `rounds` more times; keeping ends.
    void repeat_round(uint64_t rounds);
    void end_round() { keeping_ = false; }

    // Runs of the instruction at an address of flash (its alias at 0 included), and how often a
    // conditional branch there was taken.
    [[nodiscard]] uint64_t runs(uint32_t address) const;
    [[nodiscard]] uint64_t taken(uint32_t address) const;
    // How often an instruction of an IT block was reached with its condition failing.
    [[nodiscard]] uint64_t skipped(uint32_t address) const;
    // Instructions run from flash in all.
    [[nodiscard]] uint64_t total() const;
    // Whether the instruction at `address` is a conditional branch (B<c>, CBZ, CBNZ).
    [[nodiscard]] bool conditional_branch_at(uint32_t address) const;
    // The length in bytes of the instruction at `address` (2 where nothing can be read).
    [[nodiscard]] uint32_t length_at(uint32_t address) const;
    // How many instructions the IT instruction at `address` makes conditional; 0 for another.
    [[nodiscard]] unsigned it_block_at(uint32_t address) const;

    bool operator==(const ExecutionCounts& other) const {
        return runs_ == other.runs_ && taken_ == other.taken_ && skipped_ == other.skipped_;
    }

  private:
    // A halfword's slot, or nullopt outside flash.
    [[nodiscard]] static std::optional<std::size_t> slot(uint32_t address);
    void count(std::size_t at, bool taken, uint64_t times);

    // What the instruction at a slot is, decoded once: its condition or register beside it.
    enum class Kind : uint8_t { Unknown, Other, Conditional, Cbz, Cbnz, Call, It };
    struct Decoded {
        Kind kind = Kind::Unknown;
        uint8_t operand = 0; // the condition, CBZ's register, a call's length
    };
    // What the instruction at `address` is (Other where nothing can be read), and its cached
    // copy at slot `at`.
    [[nodiscard]] Decoded classify(uint32_t address) const;
    Decoded decoded(std::size_t at, uint32_t pc);
    [[nodiscard]] static bool condition_holds(unsigned cond, uint32_t xpsr);
    // The instruction ran (taken, for a conditional branch), or was skipped by its IT condition.
    void ran_plain(std::size_t at, uint32_t pc, const Decoded& insn, bool taken);
    // The cycle of the instruction at `pc` in its stack: the stack's key (0 without stacks).
    CallStacks::Key stack_cycle(uint32_t pc, const Decoded& insn, uint64_t times);

    struct Kept;
    // Keeps what ran (or was skipped) while a round is checked.
    void keep(const Kept& kept);

    static constexpr std::size_t MOST_KEPT = 4096; // instructions of a round kept
    struct Kept {
        uint32_t pc;
        bool taken;
        bool skipped; // an instruction of an IT block whose condition failed
        CallStacks::Key stack = 0;
    };

    Fetch fetch_;
    std::vector<uint64_t> runs_;
    std::vector<uint64_t> taken_;
    std::vector<uint64_t> skipped_;
    std::vector<Decoded> decoded_;
    std::optional<CallStacks> stacks_;
    std::vector<Kept> round_;
    bool keeping_ = false;
    bool round_overflowed_ = false;
};

} // namespace emu
