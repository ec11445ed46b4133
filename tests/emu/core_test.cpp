// The core and exception model, on small programs built for the target.
#include "emu/board.h"
#include "support/recorder.h"
#include "support/row_name.h"
#include "support/shortcut_sets.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

constexpr trace::Nanoseconds MS = 1'000'000;

std::filesystem::path program(const std::string& name) {
    return std::filesystem::path(PROGRAMS_DIR) / (name + ".elf");
}

struct ContextCase {
    const char* name;
    const char* program;
    uint32_t exc_return; // what the handler finds in LR
};

class ExceptionContext : public testing::TestWithParam<ContextCase> {};

// A frame that loses a caller-saved register, the flags, FPSCR or s0-s15 corrupts the
// interrupted workload; a wrong EXC_RETURN returns to the wrong stack or frame type.
TEST_P(ExceptionContext, HandlerThatClobbersCallerSavedStateLeavesWorkloadIntact) {
    emu::Chip chip(program(GetParam().program));
    const emu::RunResult result = chip.run_until(2000 * MS);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->function, "finish");
    EXPECT_GE(chip.global<uint32_t>("ticks").value(), 300U);
    EXPECT_GT(chip.global<uint32_t>("rounds").value(), 2U);
    EXPECT_EQ(chip.global<uint32_t>("errors").value(), 0U);
    EXPECT_EQ(chip.global<uint32_t>("exc_return_seen").value(), GetParam().exc_return);
}

INSTANTIATE_TEST_SUITE_P(Frames, ExceptionContext,
                         testing::Values(ContextCase{"FpFrame", "context_fp", 0xFFFFFFE9U},
                                         ContextCase{"BasicFrame", "context_int", 0xFFFFFFF9U}),
                         support::RowName());

// PRIMASK must hold a pending tick back and release it at once when it drops; priorities
// decide pre-emption; BASEPRI masks by level; AIRCR ignores writes without the key; with
// PRIGROUP 7 nothing pre-empts.
TEST(ExceptionPriority, MaskingAndPreemptionFollowTheCore) {
    emu::Chip chip(program("priorities"));
    const emu::RunResult result = chip.run_until(100 * MS);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->function, "finish");
    EXPECT_EQ(chip.global<uint32_t>("ticks_while_masked").value(), 0U);
    EXPECT_EQ(chip.global<uint32_t>("ticks_after_unmask").value(), 2U);
    EXPECT_EQ(chip.global<uint32_t>("aircr_after_bad_key").value(), 0xFA050000U);
    char order[64] = {};
    ASSERT_TRUE(chip.read_global("order", order, sizeof order));
    EXPECT_EQ(std::string(order), "Ss|SAas|AaCSs|-Aa-B|BAa|SsAa|"s);
    EXPECT_EQ(chip.global<uint32_t>("vectactive_nested").value(), 17U);
}

struct HaltCase {
    const char* name;
    const char* program;
    const char* function;
};

class Halts : public testing::TestWithParam<HaltCase> {};

// Faults must end in HardFault_Handler (nothing enables the configurable faults), an enabled
// line without a handler in Default_Handler, and a masked spin must be seen as a halt even
// while the tick keeps counting.
TEST_P(Halts, RunEndsInTheExpectedSpin) {
    emu::Board board(program(GetParam().program));
    support::Recorder recorder;
    board.add_sink(recorder);
    const emu::RunResult result = board.run(100 * MS);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->function, GetParam().function) << result.halt->location;
    EXPECT_LT(result.time, 10 * MS); // found at once, not at the end of the run
    ASSERT_EQ(recorder.halts.size(), 1U);
    EXPECT_EQ(recorder.halts[0].function, GetParam().function);
    EXPECT_EQ(recorder.ends.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Halts,
    testing::Values(HaltCase{"BusFaultEscalates", "fault_1", "HardFault_Handler"},
                    HaltCase{"UndefinedInstructionEscalates", "fault_2", "HardFault_Handler"},
                    HaltCase{"FpWithCoprocessorOffEscalates", "fault_3", "HardFault_Handler"},
                    HaltCase{"LineWithoutHandler", "fault_4", "Default_Handler"},
                    HaltCase{"MaskedSpinWithTickRunning", "fault_5", "main"},
                    HaltCase{"SupervisorCallReturns", "fault_6", "finish"}),
    support::RowName());

struct HostileCase {
    const char* name;
    const char* program;
    const char* halt; // the halt as the report and the log show it
    uint32_t cfsr;    // what the fault handler found in CFSR and HFSR
    uint32_t hfsr;
    bool at_fault_site = false; // taken at fault_site, with r0-r3 as they were before it
};

class HostileImages : public testing::TestWithParam<HostileCase> {};

constexpr uint32_t HFSR_FORCED = 1U << 30;
constexpr uint32_t UNALIGNED = emu::fault_status::CFSR_UNALIGNED;

// Each image provokes one fault of the core: the core must take it as a Cortex-M4 does (the
// status bits the handler reads; a precise fault stacks the faulting instruction's address, with
// no register, memory or peripheral changed by it: no warning of an access either), and the
// halt must say why the core stopped, also where a function covers the place.
TEST_P(HostileImages, FaultAsTheCoreDoesAndHaltSaysWhy) {
    const HostileCase& c = GetParam();
    emu::Board board(program(c.program));
    support::Recorder recorder;
    board.add_sink(recorder);
    const emu::RunResult result = board.run(10 * MS);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->name(), std::string(c.halt));
    ASSERT_EQ(recorder.halts.size(), 1U);
    EXPECT_EQ(recorder.halts[0].function, c.halt);
    const emu::Chip& chip = board.chip();
    EXPECT_EQ(chip.global<uint32_t>("cfsr_seen").value(), c.cfsr);
    EXPECT_EQ(chip.global<uint32_t>("hfsr_seen").value(), c.hfsr);
    std::array<uint8_t, 16> buffer{};
    ASSERT_TRUE(chip.read_global("buffer", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, decltype(buffer){}); // only a faulting store is aimed at it
    EXPECT_EQ(chip.warnings(), std::vector<std::string>{});
    if (c.at_fault_site) {
        const auto site = chip.image().symbol("fault_site");
        const auto buffer_at = chip.image().symbol("buffer");
        ASSERT_TRUE(site.has_value() && buffer_at.has_value());
        EXPECT_EQ(chip.global<uint32_t>("pc_seen").value(), site->address());
        std::array<uint32_t, 4> frame{};
        ASSERT_TRUE(chip.read_global("frame_seen", frame.data(), sizeof frame));
        EXPECT_EQ(frame, (std::array<uint32_t, 4>{buffer_at->address() + 2U, 0x11111111U,
                                                  0x22222222U, 0x33333333U}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileImages,
    testing::Values(
        HostileCase{"ResetVectorWithoutThumbBit", "hostile_1", "HardFault_Handler",
                    emu::fault_status::CFSR_INVSTATE, HFSR_FORCED},
        HostileCase{"JumpToAllOnes", "hostile_2", "HardFault_Handler", 1U, HFSR_FORCED},
        HostileCase{"InvalidExcReturnInHardFault", "hostile_3", "HardFault_Handler",
                    emu::fault_status::CFSR_UNDEFINSTR | emu::fault_status::CFSR_INVPC,
                    HFSR_FORCED},
        HostileCase{"FaultInsideHardFault", "hostile_4", "lockup at HardFault_Handler+0xc",
                    emu::fault_status::CFSR_UNDEFINSTR, HFSR_FORCED},
        HostileCase{"StackPointerInFlash", "hostile_5",
                    "lockup entering a fault at Reset_Handler+0x0", 0, 0},
        HostileCase{"StackOverflow", "hostile_6", "lockup entering a fault at Reset_Handler+0x4", 0,
                    0},
        HostileCase{"PlainEndlessLoop", "hostile_7", "Reset_Handler", 0, 0},
        HostileCase{"DivideByZeroTrapped", "hostile_8", "HardFault_Handler",
                    emu::fault_status::CFSR_DIVBYZERO, HFSR_FORCED},
        HostileCase{"DivideByZeroUntrapped", "hostile_9", "Reset_Handler", 0, 0},
        HostileCase{"LdrdOffAWord", "hostile_10", "HardFault_Handler", UNALIGNED, HFSR_FORCED,
                    true},
        HostileCase{"StmOffAWordWritesNothing", "hostile_11", "HardFault_Handler", UNALIGNED,
                    HFSR_FORCED, true},
        HostileCase{"LdrOffAWordWithUnalignTrp", "hostile_12", "HardFault_Handler", UNALIGNED,
                    HFSR_FORCED, true},
        HostileCase{"LdrOffAWordRunsOnWithoutUnalignTrp", "hostile_13", "Reset_Handler", 0, 0},
        HostileCase{"StrhToOddAddressWithUnalignTrp", "hostile_14", "HardFault_Handler", UNALIGNED,
                    HFSR_FORCED, true},
        HostileCase{"LdrdWithUsageFaultEnabled", "hostile_15", "UsageFault_Handler", UNALIGNED, 0,
                    true},
        HostileCase{"LdmdbOffAWord", "hostile_16", "HardFault_Handler", UNALIGNED, HFSR_FORCED,
                    true},
        HostileCase{"LdrexhFromOddAddress", "hostile_17", "HardFault_Handler", UNALIGNED,
                    HFSR_FORCED, true},
        HostileCase{"VldrOffAWord", "hostile_18", "HardFault_Handler", UNALIGNED, HFSR_FORCED,
                    true},
        HostileCase{"StrToPeripheralWithUnalignTrpIsNotSeen", "hostile_19", "HardFault_Handler",
                    UNALIGNED, HFSR_FORCED, true},
        HostileCase{"TbbFromATableOffAWordRunsOn", "hostile_21", "Reset_Handler", 0, 0}),
    support::RowName());

// A system reset request resets the core and every model at the time reached and the program
// runs again from its reset vector; SRAM keeps what it held, and the board sees each reset.
TEST(SystemReset, RestartsFromResetWithModelsAtResetAndSramKept) {
    emu::Board board(program("hostile_20"));
    support::Recorder recorder;
    board.add_sink(recorder);
    const emu::RunResult result = board.run(10 * MS);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->name(), "Reset_Handler");
    const emu::Chip& chip = board.chip();
    EXPECT_EQ(chip.global<uint32_t>("boots").value(), 3U);
    EXPECT_EQ(chip.global<uint32_t>("primask_at_boot").value(), 0U);
    EXPECT_EQ(chip.global<uint32_t>("systick_at_boot").value(), 0U);
    EXPECT_EQ(chip.global<uint32_t>("rcc_cr_at_boot").value(), 0x63U);
    ASSERT_EQ(recorder.resets.size(), 2U);
    EXPECT_EQ(recorder.resets[0].cause, "system reset request");
    EXPECT_GT(recorder.resets[0].time, 0U);
    EXPECT_GT(recorder.resets[1].time, recorder.resets[0].time);
    EXPECT_LT(recorder.resets[1].time, result.time);
}

struct DemangleCase {
    const char* name;
    const char* symbol;
    const char* shown;
};

class HaltNames : public testing::TestWithParam<DemangleCase> {};

// A halt inside a C++ function must name it as the source does, and leave C names alone.
TEST_P(HaltNames, AreShownAsTheSourceWritesThem) {
    EXPECT_EQ(emu::demangle(GetParam().symbol), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, HaltNames,
                         testing::Values(DemangleCase{"CName", "Error_Handler", "Error_Handler"},
                                         DemangleCase{"CxxFunction", "_ZN5motor4stepEi",
                                                      "motor::step(int)"},
                                         DemangleCase{"NotAName", "_Z", "_Z"}),
                         support::RowName());

// Code the core ran from SRAM and a store then rewrote must run as rewritten, also when the store
// is made outside the engine (after a skipped wait) and the engine holds the old translation.
TEST(SramCode, RunsAsRewrittenAfterAWait) {
    for (const bool skip : {false, true}) {
        emu::Chip chip(program("sram_code"));
        chip.set_shortcuts(skip ? emu::Shortcuts{} : emu::Shortcuts::none());
        const emu::RunResult result = chip.run_until(100 * MS);
        ASSERT_TRUE(result.halt.has_value());
        EXPECT_EQ(result.halt->function, "finish");
        EXPECT_EQ(chip.global<uint32_t>("result_before"), 1U);
        EXPECT_EQ(chip.global<uint32_t>("result_after"), 2U) << "skipping " << skip;
    }
}

// An exception that is pending but masked must not make the core run one instruction per engine
// start: the core runs on in whole chunks and stops only where the mask may drop.
TEST(MaskedPending, EngineStartsStayFewPerMillisecond) {
    emu::Board board(program("fault_7"));
    const emu::RunResult result = board.run(20 * MS);
    ASSERT_FALSE(result.halt.has_value()) << result.halt->location;
    EXPECT_GT(board.chip().global<uint32_t>("reached").value(), 10'000U);
    EXPECT_LT(board.chip().engine_starts(), 20U * 20U);
}

struct SkippingCase {
    const char* name;
    const char* program;
    size_t levels; // PA8 drives
    size_t bytes;  // sent on USART2
    bool folds;    // its delays are done many ticks at once
};

class IdleSkipping : public testing::TestWithParam<SkippingCase> {};

// What a run has come to: all of SRAM (the stack holds the exception frames), the core's
// registers and its cycle count.
struct Snapshot {
    std::vector<uint8_t> sram;
    std::vector<uint32_t> registers;
    emu::Cycles cycles = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const emu::Chip& chip, emu::Cycles cycles) {
    Snapshot s{std::vector<uint8_t>(emu::SRAM_SIZE), {}, cycles};
    chip.read_memory(emu::SRAM_BASE, s.sram.data(), s.sram.size());
    for (int id = UC_ARM_REG_R0; id <= UC_ARM_REG_R12; ++id) {
        s.registers.push_back(chip.core_register(id));
    }
    for (const int id : {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_XPSR}) {
        s.registers.push_back(chip.core_register(id));
    }
    return s;
}

// A run of `program` with `shortcuts`: its events, the state at every stop on the way (each a
// little over 7 ms after the last, off the tick) and at its end.
struct ShortcutRun {
    support::Recording events;
    std::vector<Snapshot> stops;
    emu::RunResult midway;
    emu::RunResult ended;
    uint64_t ticks_folded = 0;
    uint64_t interpreted = 0;
    std::optional<emu::ExecutionCounts> counts; // when counted
};

ShortcutRun run_with(const char* program_name, const emu::Shortcuts& shortcuts,
                     bool count = false) {
    constexpr trace::Nanoseconds STOP_EVERY = 7'300'000;
    ShortcutRun run;
    emu::Board board(program(program_name));
    board.chip().set_shortcuts(shortcuts);
    if (count) {
        (void)board.chip().count_execution(true);
    }
    support::Recorder recorder;
    board.add_sink(recorder);
    for (trace::Nanoseconds t = STOP_EVERY; t < 100 * MS; t += STOP_EVERY) {
        run.midway = board.chip().run_until(t);
        run.stops.push_back(snapshot(board.chip(), run.midway.cycles));
    }
    run.ended = board.run(1000 * MS);
    run.events = recorder;
    run.ticks_folded = board.chip().ticks_folded();
    run.interpreted = board.chip().interpreted();
    if (count) {
        run.counts = *board.chip().execution_counts();
    }
    return run;
}

// Skipping the rounds of a waiting loop, doing whole delays at once, and running rounds and short
// handlers outside the engine must not move any event, each shortcut on its own and all
// together: the same program gives the same PA8 edges and bytes, to the nanosecond, the same
// halt at its end, and the same memory, registers and cycle count at every stop on the way, also
// with a handler that changes what the wait reads on some ticks only and with an interrupt that
// arrives mid-wait. A shortcut switched off is not used at all.
TEST_P(IdleSkipping, EventsAreTheSameWithAndWithoutSkipping) {
    const ShortcutRun plain = run_with(GetParam().program, emu::Shortcuts::none());
    ASSERT_TRUE(plain.ended.halt.has_value());
    EXPECT_EQ(plain.ended.halt->function, "finish");
    ASSERT_EQ(plain.events.levels.size(), GetParam().levels);
    ASSERT_EQ(plain.events.bytes.size(), GetParam().bytes);
    ASSERT_FALSE(plain.midway.halt.has_value());
    EXPECT_EQ(plain.ticks_folded + plain.interpreted, 0U);
    for (const support::ShortcutSet& set : support::SHORTCUT_SETS) {
        SCOPED_TRACE(set.name);
        const ShortcutRun run = run_with(GetParam().program, set.shortcuts);
        EXPECT_EQ(run.events.levels, plain.events.levels);
        EXPECT_EQ(run.events.bytes, plain.events.bytes);
        for (size_t i = 0; i < plain.stops.size(); ++i) {
            EXPECT_TRUE(run.stops[i] == plain.stops[i]) << "at stop " << i;
        }
        ASSERT_TRUE(run.ended.halt.has_value());
        EXPECT_EQ(run.ended.halt->time, plain.ended.halt->time);
        EXPECT_EQ(run.ended.cycles, plain.ended.cycles);
        EXPECT_EQ(run.ticks_folded > 0, set.shortcuts.tick_folding && GetParam().folds);
        if (!set.shortcuts.interpreter) {
            EXPECT_EQ(run.interpreted, 0U);
        } else if (set.shortcuts == emu::Shortcuts{}) {
            EXPECT_GT(run.interpreted, 0U);
        }
        if (set.shortcuts.idle_skipping) {
            EXPECT_GT(run.midway.skipped_cycles * 10, run.midway.cycles * 9);
        }
    }
}

// What runs is counted alike with every shortcut as with none, and so are the cycles by call
// stack, with the waits these programs make (a handler that changes what the wait reads on some
// ticks, an interrupt mid-wait).
TEST_P(IdleSkipping, ExecutionIsCountedTheSameWithAndWithoutSkipping) {
    const ShortcutRun plain = run_with(GetParam().program, emu::Shortcuts::none(), true);
    EXPECT_GT(plain.counts->total(), plain.ended.cycles / 2);
    for (const support::ShortcutSet& set : support::SHORTCUT_SETS) {
        SCOPED_TRACE(set.name);
        const ShortcutRun run = run_with(GetParam().program, set.shortcuts, true);
        EXPECT_EQ(run.ended.cycles, plain.ended.cycles);
        EXPECT_TRUE(*run.counts == *plain.counts)
            << run.counts->total() << " against " << plain.counts->total();
        EXPECT_TRUE(run.counts->stacks()->samples() == plain.counts->stacks()->samples());
    }
}

// A spin on a register that a scheduled event changes is no halt, though nothing can be taken:
// here ICSR.PENDSTSET, set by the SysTick wrap while PRIMASK masks the exception. The core
// leaves the loop at the first wrap, with every shortcut and without.
TEST(HaltDetection, SpinOnARegisterThatAnEventChangesIsNoHalt) {
    std::vector<emu::Shortcuts> sets{emu::Shortcuts::none()};
    for (const support::ShortcutSet& set : support::SHORTCUT_SETS) {
        sets.push_back(set.shortcuts);
    }
    for (const emu::Shortcuts& shortcuts : sets) {
        emu::Board board(program("pending_tick_wait"));
        board.chip().set_shortcuts(shortcuts);
        support::Recorder recorder;
        board.add_sink(recorder);
        const emu::RunResult result = board.run(100 * MS);
        ASSERT_TRUE(result.halt.has_value());
        EXPECT_EQ(result.halt->function, "finish");
        ASSERT_EQ(recorder.levels.size(), 2U);
        EXPECT_GT(recorder.levels[1].time, 1 * MS);
        EXPECT_LT(recorder.levels[1].time, 2 * MS);
    }
}

// A run that ends on the very cycle of a tick, in the middle of a delay, ends before that tick is
// taken: the state is the one without skipping, the frame the tick before it stacked included.
TEST(IdleSkipping, RunEndingOnATickInADelay) {
    constexpr emu::Cycles TICK = 4000; // 1 ms at 4 MHz
    constexpr trace::Nanoseconds NS_PER_CYCLE = 250;
    Snapshot after[2];
    for (int skip = 0; skip < 2; ++skip) {
        emu::Chip chip(program("delay_waits"));
        chip.set_shortcuts(skip == 1 ? emu::Shortcuts{} : emu::Shortcuts::none());
        const emu::RunResult early = chip.run_until(3 * MS);
        std::array<uint8_t, 4> cvr{};
        ASSERT_TRUE(chip.debug_read(0xE000E018U, cvr)); // SysTick's counts to its next wrap
        const emu::Cycles wrap = early.cycles + (emu::Cycles{cvr[0]} | (emu::Cycles{cvr[1]} << 8U) |
                                                 (emu::Cycles{cvr[2]} << 16U));
        const emu::RunResult result =
            chip.run_until(static_cast<trace::Nanoseconds>((wrap + 12 * TICK) * NS_PER_CYCLE));
        after[skip] = snapshot(chip, result.cycles);
    }
    EXPECT_TRUE(after[0] == after[1]);
}

// A wait that no tick ends is done in bounded pieces of ticks at once (the run never blocks on
// one), and leaves the state a run without skipping leaves.
TEST(IdleSkipping, EndlessWaitOnTheTickIsDoneInPieces) {
    Snapshot after[2];
    for (int skip = 0; skip < 2; ++skip) {
        emu::Chip chip(program("endless_wait"));
        chip.set_shortcuts(skip == 1 ? emu::Shortcuts{} : emu::Shortcuts::none());
        const emu::RunResult result = chip.run_until(7'000 * MS);
        ASSERT_FALSE(result.halt.has_value());
        after[skip] = snapshot(chip, result.cycles);
        if (skip == 1) {
            EXPECT_GT(chip.ticks_folded(), 65'536U); // of 70,000
            EXPECT_GE(chip.folds(), 2U);
        }
    }
    EXPECT_TRUE(after[0] == after[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, IdleSkipping,
    testing::Values(SkippingCase{"DelayAndSleepOnTheTick", "idle", 42, 0, true},
                    SkippingCase{"TickHandlerAndUartInterruptMidWait", "tick_waits", 41, 40, false},
                    SkippingCase{"LongDelaysAndUartInterruptMidDelay", "delay_waits", 21, 20, true},
                    SkippingCase{"WaitsOfEveryFormOnTheTick", "wait_forms", 17, 0, true},
                    SkippingCase{"TickHandlerLeavesACalleeSavedRegister", "tick_clobber", 241, 0,
                                 false}),
    support::RowName());

// A debugger's read or write of no bytes (a raw `$m8000000,0`) comes with no buffer at all: it
// answers nothing, and touches no pointer (the sanitizer build holds it to that).
TEST(DebugAccess, NoBytesOfMappedMemoryAnswerNothing) {
    emu::Chip chip{std::filesystem::path(PROGRAMS_DIR) / "bringup.elf"};
    EXPECT_TRUE(chip.debug_read(emu::FLASH_BASE, std::span<uint8_t>{}));
    EXPECT_TRUE(chip.debug_write(emu::SRAM_BASE, std::span<const uint8_t>{}));
}

} // namespace
