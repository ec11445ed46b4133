// The tracer of waits and tick handlers against the engine: a snippet traced over x (the word
// its load reads) must, for every x its guards allow, leave what a concrete run with that x
// leaves (the registers it writes, the flags, the word it stores, the place it ends), and for
// every x they refuse, the concrete run must take another path. Tick folding rests on both: a
// wrong formula or a loose guard would fold past the end of a wait.
#include "emu/affine_trace.h"
#include "emu/cpu.h"
#include "emu/warnings.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t WORD = 0x20000100U; // x, at r0
constexpr uint32_t STACK = 0x20001000U;
constexpr uint32_t THUMB = 1U << 24;
constexpr uint32_t EXC_RETURN = 0xFFFFFFF9U;
constexpr uint32_t SYSTICK = 15;
constexpr uint32_t FLAGS = 0xF0000000U;

struct TraceCase {
    const char* name;
    std::vector<uint16_t> code; // at the start of flash, which is the loop's head
    std::array<uint32_t, 3> r1_to_r3;
    uint32_t x;           // the value the trace follows
    bool handler = false; // traced as a tick handler, to its exception return
};

// The snippet's bytes as flash holds them, with a word of padding: the tracer fetches words.
std::vector<uint8_t> flash_bytes(const TraceCase& c) {
    std::vector<uint8_t> bytes;
    for (const uint16_t half : c.code) {
        bytes.push_back(static_cast<uint8_t>(half));
        bytes.push_back(static_cast<uint8_t>(half >> 8U));
    }
    bytes.resize(bytes.size() + 4);
    return bytes;
}

// The engine run of the snippet from the head with x in the word, for `instructions`.
struct Concrete {
    Concrete(const TraceCase& c, uint32_t x, unsigned instructions) {
        cpu.load(emu::FLASH_BASE, flash_bytes(c));
        cpu.write_memory(WORD, &x, sizeof x);
        cpu.set_reg(UC_ARM_REG_R0, WORD);
        for (int i = 0; i < 3; ++i) {
            cpu.set_reg(UC_ARM_REG_R1 + i, c.r1_to_r3.at(static_cast<size_t>(i)));
        }
        cpu.set_reg(UC_ARM_REG_MSP, STACK);
        cpu.set_reg(UC_ARM_REG_LR, c.handler ? EXC_RETURN : 0xFFFFFFFFU);
        cpu.set_reg(UC_ARM_REG_XPSR_NZCVQG, THUMB | (c.handler ? SYSTICK : 0U));
        cpu.refresh_mode();
        cpu.set_reg(UC_ARM_REG_PC, emu::FLASH_BASE);
        stop = cpu.run(instructions);
        cpu.read_memory(WORD, &word, sizeof word);
    }

    emu::Warnings warnings;
    emu::Bus bus{warnings};
    emu::Cpu cpu{bus};
    emu::StopInfo stop{};
    uint32_t word = 0;
};

std::optional<emu::Trace> trace(const TraceCase& c) {
    emu::AffineState start;
    start.r.at(0) = emu::Affine::known(WORD);
    for (size_t i = 0; i < 3; ++i) {
        start.r.at(i + 1) = emu::Affine::known(c.r1_to_r3.at(i));
    }
    start.r.at(13) = emu::Affine::known(STACK);
    start.r.at(14) = emu::Affine::known(c.handler ? EXC_RETURN : 0xFFFFFFFFU);
    start.flags = emu::AffineFlags::known(0);
    start.pc = emu::FLASH_BASE;
    const emu::TraceRules rules{.word = WORD,
                                .x = c.x,
                                .head = emu::FLASH_BASE,
                                .exc_return = EXC_RETURN,
                                .handler = c.handler};
    const std::vector<uint8_t> flash = flash_bytes(c);
    const emu::WordReader read = [&flash](uint32_t address, uint32_t& word) {
        const uint32_t offset = address - emu::FLASH_BASE;
        if (offset + 4 > flash.size()) {
            return false;
        }
        word = static_cast<uint32_t>(flash.at(offset)) | (uint32_t{flash.at(offset + 1)} << 8U) |
               (uint32_t{flash.at(offset + 2)} << 16U) | (uint32_t{flash.at(offset + 3)} << 24U);
        return true;
    };
    return emu::trace_affine(start, rules, read);
}

// Values of x around the one traced, around the guards' edges (the registers' values), and the
// ends of the range.
std::vector<uint32_t> values_to_try(const TraceCase& c) {
    std::vector<uint32_t> xs{0, 1, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFFFFU};
    for (const uint32_t centre :
         {c.x, c.r1_to_r3[0], c.r1_to_r3[1], c.r1_to_r3[2], c.r1_to_r3[1] + c.r1_to_r3[2]}) {
        for (uint32_t d = 0; d < 24; ++d) {
            xs.push_back(centre + d - 12U);
        }
    }
    return xs;
}

class AffineTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(AffineTrace, MatchesTheEngineWhereItsGuardsHoldAndOnlyThere) {
    const TraceCase& c = GetParam();
    const std::optional<emu::Trace> traced = trace(c);
    ASSERT_TRUE(traced.has_value());
    ASSERT_TRUE(traced->holds(c.x));
    unsigned held = 0;
    for (const uint32_t x : values_to_try(c)) {
        SCOPED_TRACE(testing::Message() << "x = " << x);
        const Concrete run(c, x, traced->length);
        const bool same_path = c.handler ? run.stop.reason == emu::Stop::ExceptionReturn
                                         : run.cpu.reg(UC_ARM_REG_PC) == emu::FLASH_BASE;
        ASSERT_EQ(traced->holds(x), same_path);
        if (!same_path) {
            continue;
        }
        ++held;
        const emu::AffineState& end = traced->end;
        for (unsigned n = 0; n < 13; ++n) {
            if ((end.written & (1U << n)) != 0 && end.r.at(n).kind != emu::Affine::Kind::Unknown) {
                EXPECT_EQ(end.r.at(n).at(x), run.cpu.reg(UC_ARM_REG_R0 + static_cast<int>(n)))
                    << "r" << n;
            }
        }
        if (end.flags.kind != emu::Affine::Kind::Unknown) {
            EXPECT_EQ(end.flags.at(x), run.cpu.reg(UC_ARM_REG_XPSR) & FLAGS);
        }
        if (traced->stored) {
            EXPECT_EQ(traced->stored->at(x), run.word);
        }
    }
    EXPECT_GT(held, 1U);
}

// Thumb encodings: LDR r1, [r0]; SUBS r1, r1, r2; SUBS r1, #5; ADDS r1, #200; CMP r1, r2 / r3;
// B<cond> back to the head; STR r1, [r0]; BX LR.
INSTANTIATE_TEST_SUITE_P(
    Snippets, AffineTrace,
    testing::Values(
        // HAL_Delay's form: (ticks - start) < wait, unsigned
        TraceCase{"WaitWhileTheElapsedCountIsBelow",
                  {0x6801, 0x1A89, 0x4299, 0xD3FB},
                  {0, 1000, 10},
                  1003},
        TraceCase{"WaitWhileTheElapsedCountIsBelowAcrossTheWrap",
                  {0x6801, 0x1A89, 0x4299, 0xD3FB},
                  {0, 0xFFFFFFF0U, 40},
                  0xFFFFFFF8U},
        TraceCase{"WaitUntilEqual", {0x6801, 0x4291, 0xD1FC}, {0, 500}, 480},
        TraceCase{"WaitWhileSignedBelow", {0x6801, 0x4291, 0xDBFC}, {0, 5}, 0xFFFFFFFBU},
        TraceCase{
            "WaitWhileTheCountLessFiveIsAtMost", {0x6801, 0x3905, 0x4291, 0xD9FB}, {0, 100}, 90},
        TraceCase{
            "WaitWhileTheCountPlus200IsAbove", {0x6801, 0x31C8, 0x4291, 0xD8FB}, {0, 300}, 150},
        TraceCase{"HandlerAddsOneToTheCount", {0x6801, 0x3101, 0x6001, 0x4770}, {}, 77, true}),
    support::RowName());

} // namespace
