// Short Thumb code traced over values that are known, the word x (one word of SRAM) plus a
// known constant, or unknown: enough to tell what a waiting loop's round and a tick handler do for
// every value of the word they share, and so to do many ticks of a delay at once (tick_fold.cpp).
// Only LDR (at an immediate offset from a register, SP or PC), STR at an immediate offset, MOVS,
// ADDS, SUBS and CMP on the low registers, MOV, B, B<cond>, BL, BX LR and NOP are known; anything
// else ends the trace without a result, as does an access that is not a word of flash or SRAM.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace emu {

// x + k (OfX), k (Known), or anything (Unknown).
struct Affine {
    enum class Kind : uint8_t { Known, OfX, Unknown };
    Kind kind = Kind::Unknown;
    uint32_t k = 0;

    static constexpr Affine known(uint32_t k) { return {Kind::Known, k}; }
    [[nodiscard]] uint32_t at(uint32_t x) const { return kind == Kind::OfX ? x + k : k; }
    bool operator==(const Affine&) const = default;
};

// N Z C V as the last instruction that set them left them: known, or those of the sum
// a + b + carry (b inverted for a subtract or compare) of operands that are known or depend on x,
// or unknown.
struct AffineFlags {
    Affine::Kind kind = Affine::Kind::Unknown;
    uint32_t nzcv = 0; // Known
    Affine a;          // OfX
    Affine b;
    bool invert = false;
    bool carry = false;

    static AffineFlags known(uint32_t nzcv) {
        AffineFlags flags;
        flags.kind = Affine::Kind::Known;
        flags.nzcv = nzcv;
        return flags;
    }
    [[nodiscard]] uint32_t at(uint32_t x) const;
    bool operator==(const AffineFlags&) const = default;
};

// A conditional branch on flags that depend on x: the path stays the same for the values of x
// for which it goes the way it went.
struct Guard {
    AffineFlags flags;
    uint32_t cond = 0;
    bool taken = false;

    [[nodiscard]] bool holds(uint32_t x) const;
};

struct AffineState {
    std::array<Affine, 15> r{}; // r0-r12, SP, LR
    AffineFlags flags;
    uint32_t pc = 0;
    uint16_t written = 0; // bit n: r<n> written so far; bit 15: the flags
};

inline constexpr unsigned FLAGS_BIT = 15;
// The longest trace.
inline constexpr unsigned TRACE_MOST_STEPS = 64;

// What a trace may do and where it ends.
struct TraceRules {
    // The address of x, or 0 to take the first word of SRAM the trace loads.
    uint32_t word = 0;
    // The value of x now: the trace follows the path it takes for it.
    uint32_t x = 0;
    // No load may fall in [hidden_from, hidden_to): the exception frame, whose contents vary.
    uint32_t hidden_from = 0;
    uint32_t hidden_to = 0;
    // Ends at a branch to `head` (a loop round) or at BX LR with LR == `exc_return` (a handler,
    // which may then store to x and nowhere else).
    uint32_t head = 0;
    uint32_t exc_return = 0;
    bool handler = false;
    unsigned max_steps = TRACE_MOST_STEPS;
    // Instructions the trace may not pass, in ascending order: a debugger's breakpoints, which
    // the ticks done at once would pass over.
    std::span<const uint32_t> barred = {};
};

struct Trace {
    AffineState end;            // the state it ends in
    unsigned length = 0;        // instructions
    std::vector<uint32_t> path; // their addresses, in the order they run
    bool moves_sp = false;      // SP is not what it was before some instruction
    std::vector<Guard> guards;
    uint32_t word = 0;            // the address of x (0 when the trace read none)
    uint32_t value = 0;           // its value then
    unsigned word_loads = 0;      // of x from memory
    std::optional<Affine> stored; // what the trace left in x
    uint16_t read_first = 0;      // bit n: r<n> (15: the flags) read before the trace wrote it

    [[nodiscard]] bool holds(uint32_t x) const;
};

// Reads a word of flash or SRAM; false elsewhere.
using WordReader = std::function<bool(uint32_t address, uint32_t& word)>;

// Traces from `start`; nullopt when the code leaves what the trace knows or breaks `rules`.
[[nodiscard]] std::optional<Trace> trace_affine(const AffineState& start, const TraceRules& rules,
                                                const WordReader& read);

} // namespace emu
