// The System Control Space on the bus: SysTick's period and COUNTFLAG, the priority bytes
// with four implemented bits, AIRCR's key, VTOR's alignment, and the software trigger apart
// from the other NVIC registers.
#include "chip_fixture.h"
#include "emu/bus.h"
#include "emu/scs.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SYST_CSR = 0xE000E010;
constexpr uint32_t SYST_RVR = 0xE000E014;
constexpr uint32_t SYST_CVR = 0xE000E018;
constexpr uint32_t NVIC_ISPR = 0xE000E200;
constexpr uint32_t NVIC_IPR = 0xE000E400;
constexpr uint32_t VTOR = 0xE000ED08;
constexpr uint32_t AIRCR = 0xE000ED0C;
constexpr uint32_t STIR = 0xE000EF00;
constexpr uint32_t COUNTFLAG = 1U << 16;

struct ScsTest : ChipFixture, testing::Test {
    emu::Scs scs{ctx};
    emu::Bus bus{warnings};
    ScsTest() { scs.attach(bus); }
    uint32_t read(uint32_t address) { return bus.read(address, 4); }
    void write(uint32_t address, uint32_t value) { bus.write(address, 4, value); }
    void run_cycles(emu::Cycles n) {
        const emu::Cycles target = cycles + n;
        advance_to(timebase.ps_at(target));
        cycles = target;
    }
};

// RELOAD+1 cycles per period; the tick pends on the 1 -> 0 count; COUNTFLAG clears on read.
TEST_F(ScsTest, SysTickPeriodIsReloadPlusOneAndCountflagClearsOnRead) {
    write(SYST_RVR, 99);
    write(SYST_CVR, 0);
    write(SYST_CSR, 7);
    run_cycles(99); // reload on the first clock, then 99 counts down to 0
    EXPECT_FALSE(nvic.pending(emu::exc::SYSTICK));
    run_cycles(1);
    EXPECT_TRUE(nvic.pending(emu::exc::SYSTICK));
    nvic.set_pending(emu::exc::SYSTICK, false);
    run_cycles(99);
    EXPECT_FALSE(nvic.pending(emu::exc::SYSTICK));
    run_cycles(1);
    EXPECT_TRUE(nvic.pending(emu::exc::SYSTICK));
    EXPECT_NE(read(SYST_CSR) & COUNTFLAG, 0U);
    EXPECT_EQ(read(SYST_CSR) & COUNTFLAG, 0U);
    run_cycles(40);
    EXPECT_EQ(read(SYST_CVR), 60U);
}

// Only bits [7:4] of a priority byte exist; a byte write changes one line only.
TEST_F(ScsTest, PriorityBytesKeepFourBits) {
    bus.write(NVIC_IPR + 38, 1, 0xFFU);
    EXPECT_EQ(read(NVIC_IPR + 36), 0x00F00000U);
    EXPECT_EQ(nvic.priority_byte(emu::exc::FIRST_IRQ + 38), 0xF0);
    EXPECT_EQ(nvic.priority_byte(emu::exc::FIRST_IRQ + 37), 0x00);
}

// Writes without VECTKEY are ignored; reads show VECTKEYSTAT.
TEST_F(ScsTest, AircrNeedsItsKey) {
    write(AIRCR, 0x00000300U);
    EXPECT_EQ(read(AIRCR), 0xFA050000U);
    write(AIRCR, 0x05FA0300U);
    EXPECT_EQ(read(AIRCR), 0xFA050300U);
    EXPECT_EQ(nvic.prigroup(), 3U);
}

// The table of 101 words needs 512-byte alignment.
TEST_F(ScsTest, VtorKeepsA512ByteAlignedTable) {
    write(VTOR, 0x20000280U);
    EXPECT_EQ(scs.vtor(), 0x20000200U);
    EXPECT_EQ(read(VTOR), 0x20000200U);
}

// STIR lies far from the other NVIC registers; a write there pends the line it names, as
// setting its bit in ISPR does.
TEST_F(ScsTest, SoftwareTriggerPendsTheLineItNames) {
    write(STIR, 38);
    EXPECT_TRUE(nvic.pending(emu::exc::FIRST_IRQ + 38));
    EXPECT_NE(read(NVIC_ISPR + 4) & (1U << 6), 0U);
    EXPECT_TRUE(warnings.list().empty()) << warnings.list().front();
}

} // namespace
