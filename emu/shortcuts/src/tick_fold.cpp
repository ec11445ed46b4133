// Whole delays on the tick at once. A core that waits for a word of SRAM that only the SysTick
// handler changes (a delay on the millisecond tick) would take every tick one by one: the
// exception, the handler, the return, and rounds of the loop to find it still waiting. When the
// handler only adds a constant to that word and the loop's round only reads it, both are traced
// over the word's value (affine_trace.h), and the ticks before the one that ends the wait (or
// before the next other event) are done at once: the word, SysTick, the registers and the cycle
// count come out as taking each tick would have left them, and the next tick, taken as always,
// stacks its frame where theirs would have been.
#include "emu/tick_fold.h"

#include "emu/affine_trace.h"
#include "emu/exceptions.h"
#include "emu/thumb_bits.h"

namespace emu {

namespace {

constexpr uint32_t XPSR_IPSR = 0x1FFU;
constexpr uint32_t XPSR_IT = 0x0600FC00U;
constexpr uint32_t CONTROL_SPSEL = 1U << 1;
constexpr unsigned SP = 13;
constexpr unsigned CORE_REGISTERS = 15; // r0-r12, SP, LR
// r4-r11: an exception return does not restore them, so a handler that writes one changes what
// the loop sees at every tick.
constexpr uint16_t NOT_STACKED = 0x0FF0U;
// Between two ticks the loop runs a few rounds of its own, so that the round before a tick has
// read the word as the tick before it left it.
constexpr Cycles ROUNDS_BETWEEN_TICKS = 3;
// The most ticks done at once, so that a wait that no tick ends (or only the wrap of its count)
// costs a bounded time before the run looks at the world again.
constexpr Cycles MOST_TICKS = Cycles{1} << 16U;

bool bit_set(uint16_t mask, unsigned n) {
    return (mask & (1U << n)) != 0;
}

AffineState known_state(const CoreRegisters& regs) {
    AffineState s;
    for (size_t i = 0; i < regs.r.size(); ++i) {
        s.r.at(i) = Affine::known(regs.r.at(i));
    }
    s.r.at(SP) = Affine::known(regs.sp);
    s.r.at(SP + 1) = Affine::known(regs.lr);
    s.flags = AffineFlags::known(regs.xpsr & thumb::FLAGS);
    s.pc = regs.pc;
    return s;
}

// A round that repeats whatever x is: every register it reads before writing (and SP) as it was
// at the head throughout, nothing unknown; the others may end depending on x.
bool round_repeats(const Trace& round, const AffineState& head) {
    if (round.moves_sp) {
        return false;
    }
    const AffineState& end = round.end;
    for (unsigned n = 0; n < CORE_REGISTERS; ++n) {
        const bool live = bit_set(round.read_first, n);
        if (end.r.at(n).kind == Affine::Kind::Unknown || (live && !(end.r.at(n) == head.r.at(n)))) {
            return false;
        }
    }
    const bool flags_live = bit_set(round.read_first, FLAGS_BIT);
    return end.flags.kind != Affine::Kind::Unknown && (!flags_live || end.flags == head.flags);
}

// The registers at the head after a round that read x: those it writes as it leaves them, the
// others as they were.
CoreRegisters head_after(const Trace& round, uint32_t x, const CoreRegisters& head) {
    const AffineState& end = round.end;
    const auto value = [&](unsigned n, uint32_t before) {
        return bit_set(end.written, n) ? end.r.at(n).at(x) : before;
    };
    CoreRegisters regs = head;
    for (unsigned n = 0; n < regs.r.size(); ++n) {
        regs.r.at(n) = value(n, head.r.at(n));
    }
    regs.lr = value(SP + 1, head.lr);
    if (bit_set(end.written, FLAGS_BIT)) {
        regs.xpsr = (head.xpsr & ~thumb::FLAGS) | end.flags.at(x);
    }
    return regs;
}

bool may_fold(const TickWait& wait, const CoreRegisters& regs) {
    const std::optional<Cycles> first = wait.tick.next_wrap_cycle();
    return wait.idle.shortcuts().tick_folding && !wait.idle.suspended() && !wait.cpu.watching() &&
           first && *first >= wait.cpu.cycles() && wait.tick.interrupting() &&
           wait.tick_taken_at_once && (regs.xpsr & (XPSR_IPSR | XPSR_IT)) == 0 &&
           (regs.control & CONTROL_SPSEL) == 0;
}

// The traces of the tick handler and of the loop's round.
struct TickTraces {
    Trace handler;
    Trace round;
};

std::optional<TickTraces> trace_tick_wait(const TickWait& wait, const CoreRegisters& regs) {
    const Cpu& cpu = wait.cpu;
    uint32_t vector = 0;
    const uint32_t slot = wait.vector_table + static_cast<uint32_t>(exc::SYSTICK) * 4U;
    if (!cpu.read_memory(slot, &vector, sizeof vector) || (vector & 1U) == 0) {
        return std::nullopt;
    }
    const Frame frame = ExceptionUnit::frame_for(regs, regs.pc);
    const WordReader read = [&cpu](uint32_t address, uint32_t& word) {
        return cpu.read_memory(address, &word, sizeof word);
    };
    // The round first: most waits poll a peripheral, which ends its trace at once. The word it
    // reads is the first of SRAM.
    const Cycles period = wait.idle.period();
    const TraceRules round_rules{.hidden_from = frame.address,
                                 .hidden_to = regs.sp,
                                 .head = regs.pc,
                                 .max_steps = static_cast<unsigned>(period),
                                 .barred = cpu.breakpoint_addresses()};
    const AffineState head = known_state(regs);
    std::optional<Trace> round = trace_affine(head, round_rules, read);
    if (!round || round->length != period || round->word_loads != 1 ||
        !round_repeats(*round, head)) {
        return std::nullopt;
    }
    // The tick may come anywhere in the round: the handler may rely on no register but SP and LR.
    AffineState entry;
    entry.r.at(SP) = Affine::known(frame.address);
    entry.r.at(SP + 1) = Affine::known(frame.exc_return);
    entry.pc = vector & ~1U;
    const TraceRules handler_rules{.word = round->word,
                                   .x = round->value,
                                   .hidden_from = frame.address,
                                   .hidden_to = regs.sp,
                                   .exc_return = frame.exc_return,
                                   .handler = true,
                                   .barred = cpu.breakpoint_addresses()};
    std::optional<Trace> handler = trace_affine(entry, handler_rules, read);
    if (!handler || handler->word_loads != 1 || !handler->stored ||
        handler->stored->kind != Affine::Kind::OfX || (handler->end.written & NOT_STACKED) != 0) {
        return std::nullopt;
    }
    return TickTraces{std::move(*handler), std::move(*round)};
}

} // namespace

bool fold_ticks(const TickWait& wait) {
    Cpu& cpu = wait.cpu;
    const CoreRegisters regs = cpu.registers();
    if (wait.idle.period() > Cycles{TRACE_MOST_STEPS} || !may_fold(wait, regs)) {
        return false;
    }
    const std::optional<TickTraces> traces = trace_tick_wait(wait, regs);
    if (!traces) {
        return false;
    }
    const Trace& handler = traces->handler;
    const Trace& round = traces->round;
    const Cycles round_cycles = round.length;
    const Cycles handler_cycles = handler.length;
    const Cycles tick_period = wait.tick.wrap_period();
    if (tick_period < handler_cycles + ROUNDS_BETWEEN_TICKS * round_cycles) {
        return false;
    }
    // Up to the tick that ends the wait, and never past another event or the end of the run:
    // each tick done at once leaves the next one strictly before the limit, so that it is taken
    // (and stacks its frame where the ticks done at once would have) before anything looks.
    const Cycles t0 = cpu.cycles();
    const Cycles first = *wait.tick.next_wrap_cycle();
    const uint32_t step = handler.stored->k;
    uint32_t x = handler.value;
    Cycles count = 0;
    while (count < MOST_TICKS && first + (count + 1U) * tick_period < wait.limit &&
           handler.holds(x) && round.holds(x + step)) {
        x += step;
        ++count;
    }
    if (count == 0) {
        return false;
    }
    // Each tick takes the handler's cycles from the loop; the core goes on at the last head
    // before the next tick. The frames of the ticks done at once are not written: each one lies
    // where the next tick, taken before anything can read it, puts its own.
    const Cycles last = first + (count - 1U) * tick_period;
    const Cycles progress_at_next = last + tick_period - t0 - count * handler_cycles;
    const Cycles resume =
        t0 + (progress_at_next - 1U) / round_cycles * round_cycles + count * handler_cycles;
    if (ExecutionCounts* counts = cpu.execution_counts()) {
        // Each tick ran the handler once; between them the loop ran whole rounds, from the head
        // back to it.
        counts->ran_path(handler.path, 0, count, true);
        counts->ran_path(round.path, round.path.front(), (progress_at_next - 1U) / round_cycles);
    }
    cpu.write_memory(handler.word, &x, sizeof x);
    const CoreRegisters at_head = head_after(round, x, regs);
    for (unsigned n = 0; n < at_head.r.size(); ++n) {
        if (at_head.r.at(n) != regs.r.at(n)) {
            cpu.set_reg(UC_ARM_REG_R0 + static_cast<int>(n), at_head.r.at(n));
        }
    }
    if (at_head.lr != regs.lr) {
        cpu.set_reg(UC_ARM_REG_LR, at_head.lr);
    }
    if (at_head.xpsr != regs.xpsr) {
        cpu.set_reg(UC_ARM_REG_XPSR_NZCVQG, at_head.xpsr);
    }
    wait.tick.skip_wraps(count);
    wait.idle.folded(resume - t0, count, resume - t0 - count * handler_cycles);
    return true;
}

} // namespace emu
