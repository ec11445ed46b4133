#include "emu/execution_counts.h"

#include "emu/thumb_bits.h"
#include "emu/thumb_decode.h"

#include <bit>
#include <numeric>
#include <utility>

namespace emu {

ExecutionCounts::ExecutionCounts(Fetch fetch)
    : fetch_(std::move(fetch)), runs_(FLASH_SIZE / 2), taken_(FLASH_SIZE / 2),
      skipped_(FLASH_SIZE / 2), decoded_(FLASH_SIZE / 2) {}

ExecutionCounts::Decoded ExecutionCounts::classify(uint32_t address) const {
    uint16_t first = 0;
    uint16_t second = 0;
    if (!fetch_(address, first, second)) {
        return {Kind::Other, 0};
    }
    const thumb::Insn insn = thumb::decode(first, second);
    if (insn.op == thumb::Op::B && insn.cond != thumb::COND_ALWAYS) {
        return {Kind::Conditional, insn.cond};
    }
    if (insn.op == thumb::Op::Cbz || insn.op == thumb::Op::Cbnz) {
        return {insn.op == thumb::Op::Cbz ? Kind::Cbz : Kind::Cbnz, insn.rn};
    }
    if (insn.op == thumb::Op::Bl || (first & 0xFF87U) == 0x4780U) { // BL, BLX Rm
        return {Kind::Call, static_cast<uint8_t>(insn.op == thumb::Op::Bl ? 4 : 2)};
    }
    // IT with AL makes nothing conditional.
    if (const unsigned size = thumb::it_block_size(first); size > 0 && ((first >> 5U) & 7U) != 7U) {
        return {Kind::It, static_cast<uint8_t>(size)};
    }
    return {Kind::Other, 0};
}

unsigned ExecutionCounts::it_block_at(uint32_t address) const {
    const Decoded insn = classify(address);
    return insn.kind == Kind::It ? insn.operand : 0;
}

bool ExecutionCounts::conditional_branch_at(uint32_t address) const {
    const Kind kind = classify(address).kind;
    return kind == Kind::Conditional || kind == Kind::Cbz || kind == Kind::Cbnz;
}

std::optional<std::size_t> ExecutionCounts::slot(uint32_t address) {
    const uint32_t offset = address >= FLASH_BASE ? address - FLASH_BASE : address;
    if (offset >= FLASH_SIZE || (address < FLASH_BASE && address >= FLASH_SIZE)) {
        return std::nullopt;
    }
    return offset / 2U;
}

uint32_t ExecutionCounts::length_at(uint32_t address) const {
    uint16_t first = 0;
    uint16_t second = 0;
    return fetch_(address, first, second) && thumb::is_wide(first) ? 4U : 2U;
}

void ExecutionCounts::count(std::size_t at, bool taken, uint64_t times) {
    runs_[at] += times;
    if (taken) {
        taken_[at] += times;
    }
}

ExecutionCounts::Decoded ExecutionCounts::decoded(std::size_t at, uint32_t pc) {
    Decoded& known = decoded_[at];
    if (known.kind == Kind::Unknown) {
        known = classify(pc);
    }
    return known;
}

bool ExecutionCounts::condition_holds(unsigned cond, uint32_t xpsr) {
    return thumb::condition_holds(cond, xpsr);
}

CallStacks::Key ExecutionCounts::stack_cycle(uint32_t pc, const Decoded& insn, uint64_t times) {
    if (!stacks_) {
        return 0;
    }
    stacks_->arrive(pc);
    const CallStacks::Key key = stacks_->key(pc);
    stacks_->add(key, times);
    if (insn.kind == Kind::Call) {
        stacks_->called(pc, insn.operand);
    }
    return key;
}

void ExecutionCounts::ran_plain(std::size_t at, uint32_t pc, const Decoded& insn, bool taken) {
    count(at, taken, 1);
    keep({pc, taken, false, stack_cycle(pc, insn, 1)});
}

// A conditional instruction whose condition fails does nothing but take its cycle: reached, not
// run.
void ExecutionCounts::skipped_over(uint32_t pc) {
    const std::optional<std::size_t> at = slot(pc);
    if (!at) {
        return;
    }
    ++skipped_[*at];
    // Its cycle in its stack; a call passed over calls nothing.
    keep({pc, false, true, stack_cycle(pc, {Kind::Other, 0}, 1)});
}

void ExecutionCounts::track_stacks(CallStacks::FunctionOf function_of) {
    stacks_.emplace(std::move(function_of));
}

void ExecutionCounts::entered_exception() {
    if (stacks_) {
        stacks_->entered_exception();
    }
}

void ExecutionCounts::returned_from_exception() {
    if (stacks_) {
        stacks_->returned_from_exception();
    }
}

void ExecutionCounts::keep(const Kept& kept) {
    if (!keeping_) {
        return;
    }
    if (round_.size() < MOST_KEPT) {
        round_.push_back(kept);
    } else {
        round_overflowed_ = true;
    }
}

void ExecutionCounts::ran_path(std::span<const uint32_t> path, uint32_t then, uint64_t times,
                               bool handler) {
    if (handler && stacks_) {
        stacks_->entered_exception();
    }
    for (std::size_t n = 0; n < path.size(); ++n) {
        const std::optional<std::size_t> at = slot(path[n]);
        if (!at) {
            continue;
        }
        const uint32_t next = n + 1 < path.size() ? path[n + 1] : then;
        const Decoded insn = decoded(*at, path[n]);
        const bool conditional =
            insn.kind == Kind::Conditional || insn.kind == Kind::Cbz || insn.kind == Kind::Cbnz;
        count(*at, conditional && next != path[n] + length_at(path[n]), times);
        (void)stack_cycle(path[n], insn, times);
    }
    if (handler && stacks_) {
        stacks_->returned_from_exception();
    }
}

void ExecutionCounts::begin_round() {
    round_.clear();
    keeping_ = true;
    round_overflowed_ = false;
}

void ExecutionCounts::repeat_round(uint64_t rounds) {
    for (const Kept& kept : round_) {
        if (kept.skipped) {
            skipped_[*slot(kept.pc)] += rounds;
        } else {
            count(*slot(kept.pc), kept.taken, rounds);
        }
        if (stacks_) {
            stacks_->add(kept.stack, rounds);
        }
    }
    keeping_ = false;
}

uint64_t ExecutionCounts::runs(uint32_t address) const {
    const std::optional<std::size_t> at = slot(address);
    return at ? runs_[*at] : 0;
}

uint64_t ExecutionCounts::total() const {
    return std::accumulate(runs_.begin(), runs_.end(), uint64_t{0});
}

uint64_t ExecutionCounts::skipped(uint32_t address) const {
    const std::optional<std::size_t> at = slot(address);
    return at ? skipped_[*at] : 0;
}

uint64_t ExecutionCounts::taken(uint32_t address) const {
    const std::optional<std::size_t> at = slot(address);
    return at ? taken_[*at] : 0;
}

} // namespace emu
