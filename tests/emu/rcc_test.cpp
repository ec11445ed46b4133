// RCC at register level: oscillators and PLLs become ready only after their start-up time,
// the system clock switch completes only onto a ready clock, and the dividers decode right.
#include "chip_fixture.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t CR = 0x00;
constexpr uint32_t CFGR = 0x08;
constexpr uint32_t PLLCFGR = 0x0C;
constexpr uint32_t PLLSAI1CFGR = 0x10;
constexpr uint32_t ALL = 0xFFFFFFFFU;
// MSI source, M 1, N 40, R /2 enabled: 80 MHz from 4 MHz.
constexpr uint32_t PLL_80MHZ = (1U << 24) | (40U << 8) | 1U;
// PLLSAI1 N 24, Q /2 enabled: 48 MHz.
constexpr uint32_t SAI_48MHZ = (1U << 20) | (24U << 8);

struct RccTest : ChipFixture, testing::Test {
    uint32_t reg(uint32_t offset) { return rcc.read(offset).value(); }
    void set(uint32_t offset, uint32_t bits) { rcc.write(offset, reg(offset) | bits, ALL); }
    void clear(uint32_t offset, uint32_t bits) { rcc.write(offset, reg(offset) & ~bits, ALL); }
};

struct ReadyCase {
    const char* name;
    uint32_t on;
    uint32_t ready;
    emu::Picoseconds startup;
};

class ReadyDelay : public RccTest, public testing::WithParamInterface<ReadyCase> {};

// A model that sets RDY together with ON hides drivers that do not poll for it.
TEST_P(ReadyDelay, ReadyFlagRisesOnlyAfterStartUp) {
    rcc.write(PLLCFGR, PLL_80MHZ, ALL);
    rcc.write(PLLSAI1CFGR, SAI_48MHZ, ALL);
    set(CR, GetParam().on);
    EXPECT_EQ(reg(CR) & GetParam().ready, 0U);
    advance(GetParam().startup - 1);
    EXPECT_EQ(reg(CR) & GetParam().ready, 0U);
    advance(1 + 300'000); // a few core cycles of rounding
    EXPECT_NE(reg(CR) & GetParam().ready, 0U);
    clear(CR, GetParam().on);
    advance(US);
    EXPECT_EQ(reg(CR) & GetParam().ready, 0U);
}

INSTANTIATE_TEST_SUITE_P(Sources, ReadyDelay,
                         testing::Values(ReadyCase{"hsi16", 1U << 8, 1U << 10, 4 * US},
                                         ReadyCase{"pll", 1U << 24, 1U << 25, 40 * US},
                                         ReadyCase{"pllsai1", 1U << 26, 1U << 27, 40 * US}),
                         support::RowName());

// SWS copied from SW at once, or a switch onto a clock that is not ready, would let a
// driver skip its wait; the core clock must follow only when SWS does.
TEST_F(RccTest, SwitchToPllCompletesOnlyOnceThePllIsReady) {
    rcc.write(PLLCFGR, PLL_80MHZ, ALL);
    set(CFGR, 3U);
    advance(5 * US);
    EXPECT_EQ(reg(CFGR) & 0xCU, 0U) << "SWS moved onto a PLL that is off";
    set(CR, 1U << 24);
    advance(39 * US);
    EXPECT_EQ(reg(CFGR) & 0xCU, 0U);
    advance(2 * US);
    EXPECT_EQ(reg(CFGR) & 0xCU, 0xCU);
    EXPECT_EQ(rcc.sysclk_hz(), 80'000'000U);
    EXPECT_EQ(timebase.core_hz(), 80'000'000U);
    clear(CR, 1U << 24);
    EXPECT_NE(reg(CR) & (1U << 24), 0U) << "PLLON cleared while the PLL is the system clock";
}

TEST_F(RccTest, SwitchWaitsAfterSwWriteEvenOntoAReadyClock) {
    set(CR, 1U << 8);
    advance(10 * US);
    set(CFGR, 1U);
    EXPECT_EQ(reg(CFGR) & 0xCU, 0U);
    advance(US);
    EXPECT_EQ(reg(CFGR) & 0xCU, 0x4U);
    EXPECT_EQ(rcc.sysclk_hz(), 16'000'000U);
}

struct LockFault {
    const char* name;
    bool emu::ChipFaults::*fault;
    uint32_t on;
    uint32_t ready;
};

class LockFaults : public RccTest, public testing::WithParamInterface<LockFault> {};

// The fault switches must keep the PLL unlocked for good, so that the firmware's time-out path
// runs.
TEST_P(LockFaults, PllNeverLocksWhenTheFaultIsOn) {
    faults.*(GetParam().fault) = true;
    rcc.write(PLLCFGR, PLL_80MHZ, ALL);
    rcc.write(PLLSAI1CFGR, SAI_48MHZ, ALL);
    set(CR, GetParam().on);
    advance(100'000 * US);
    EXPECT_EQ(reg(CR) & GetParam().ready, 0U);
}

INSTANTIATE_TEST_SUITE_P(Faults, LockFaults,
                         testing::Values(LockFault{"pll", &emu::ChipFaults::pll_never_locks,
                                                   1U << 24, 1U << 25},
                                         LockFault{"pllsai1", &emu::ChipFaults::pllsai1_never_locks,
                                                   1U << 26, 1U << 27}),
                         support::RowName());

struct DividerCase {
    const char* name;
    uint32_t cfgr;
    uint32_t hclk;
    uint32_t pclk1;
};

class Dividers : public RccTest, public testing::WithParamInterface<DividerCase> {};

// HPRE 0b1100 is /64 (there is no /32); PPRE 0b1xx divides by 2..16.
TEST_P(Dividers, PrescalersDecodeAsTheChipDoes) {
    rcc.write(CFGR, GetParam().cfgr, ALL);
    EXPECT_EQ(rcc.hclk_hz(), GetParam().hclk);
    EXPECT_EQ(rcc.pclk1_hz(), GetParam().pclk1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dividers,
    testing::Values(DividerCase{"ResetIsUndivided", 0x00U, 4'000'000U, 4'000'000U},
                    DividerCase{"Hpre1000IsBy2", 0x80U, 2'000'000U, 2'000'000U},
                    DividerCase{"Hpre1011IsBy16", 0xB0U, 250'000U, 250'000U},
                    DividerCase{"Hpre1100IsBy64", 0xC0U, 62'500U, 62'500U},
                    DividerCase{"Hpre1111IsBy512", 0xF0U, 7'812U, 7'812U},
                    DividerCase{"Ppre1_100IsBy2", 0x400U, 4'000'000U, 2'000'000U},
                    DividerCase{"Ppre1_111IsBy16", 0x700U, 4'000'000U, 250'000U}),
    support::RowName());

// PLLSAI1 shares the main PLL's source and M: 4 MHz x 24 / 2 = 48 MHz for CLK48SEL = 01.
TEST_F(RccTest, Pllsai1GivesTheUsbClockFromTheMainPllInput) {
    rcc.write(PLLCFGR, PLL_80MHZ, ALL);
    rcc.write(PLLSAI1CFGR, SAI_48MHZ, ALL);
    rcc.write(0x88, 1U << 26, ALL);
    set(CR, 1U << 26);
    EXPECT_EQ(rcc.clk48_hz(), 0U);
    advance(45 * US);
    EXPECT_EQ(rcc.clk48_hz(), 48'000'000U);
}

} // namespace
