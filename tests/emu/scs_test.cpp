// The System Control Space at register level: SysTick's period and COUNTFLAG, the priority
// bytes with four implemented bits, AIRCR's key, VTOR's alignment.
#include "chip_fixture.h"
#include "emu/scs.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SYST_CSR = 0x010;
constexpr uint32_t SYST_RVR = 0x014;
constexpr uint32_t SYST_CVR = 0x018;
constexpr uint32_t NVIC_IPR = 0x400;
constexpr uint32_t VTOR = 0xD08;
constexpr uint32_t AIRCR = 0xD0C;
constexpr uint32_t ALL = 0xFFFFFFFFU;
constexpr uint32_t COUNTFLAG = 1U << 16;

struct ScsTest : ChipFixture, testing::Test {
    emu::Scs scs{ctx};
    void run_cycles(emu::Cycles n) {
        const emu::Cycles target = cycles + n;
        advance_to(timebase.ps_at(target));
        cycles = target;
    }
};

// RELOAD+1 cycles per period; the tick pends on the 1 -> 0 count; COUNTFLAG clears on read.
TEST_F(ScsTest, SysTickPeriodIsReloadPlusOneAndCountflagClearsOnRead) {
    scs.write(SYST_RVR, 99, ALL);
    scs.write(SYST_CVR, 0, ALL);
    scs.write(SYST_CSR, 7, ALL);
    run_cycles(99); // reload on the first clock, then 99 counts down to 0
    EXPECT_FALSE(nvic.pending(emu::exc::SYSTICK));
    run_cycles(1);
    EXPECT_TRUE(nvic.pending(emu::exc::SYSTICK));
    nvic.set_pending(emu::exc::SYSTICK, false);
    run_cycles(99);
    EXPECT_FALSE(nvic.pending(emu::exc::SYSTICK));
    run_cycles(1);
    EXPECT_TRUE(nvic.pending(emu::exc::SYSTICK));
    EXPECT_NE(scs.read(SYST_CSR).value() & COUNTFLAG, 0U);
    EXPECT_EQ(scs.read(SYST_CSR).value() & COUNTFLAG, 0U);
    run_cycles(40);
    EXPECT_EQ(scs.read(SYST_CVR).value(), 60U);
}

// Only bits [7:4] of a priority byte exist; a byte write changes one line only.
TEST_F(ScsTest, PriorityBytesKeepFourBits) {
    scs.write(NVIC_IPR + 36, 0xFFU << 16, 0xFFU << 16); // line 38
    EXPECT_EQ(scs.read(NVIC_IPR + 36).value(), 0x00F00000U);
    EXPECT_EQ(nvic.priority_byte(emu::exc::FIRST_IRQ + 38), 0xF0);
    EXPECT_EQ(nvic.priority_byte(emu::exc::FIRST_IRQ + 37), 0x00);
}

// Writes without VECTKEY are ignored; reads show VECTKEYSTAT.
TEST_F(ScsTest, AircrNeedsItsKey) {
    scs.write(AIRCR, 0x00000300U, ALL);
    EXPECT_EQ(scs.read(AIRCR).value(), 0xFA050000U);
    scs.write(AIRCR, 0x05FA0300U, ALL);
    EXPECT_EQ(scs.read(AIRCR).value(), 0xFA050300U);
    EXPECT_EQ(nvic.prigroup(), 3U);
}

// The table of 101 words needs 512-byte alignment.
TEST_F(ScsTest, VtorKeepsA512ByteAlignedTable) {
    scs.write(VTOR, 0x20000280U, ALL);
    EXPECT_EQ(scs.vtor(), 0x20000200U);
}

} // namespace
