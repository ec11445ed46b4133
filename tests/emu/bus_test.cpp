// What the bus does with accesses no model serves, with a block whose clock is off, and the
// regulator's settling flag.
#include "chip_fixture.h"
#include "emu/bus.h"
#include "emu/pwr.h"

#include <gtest/gtest.h>

namespace {

struct BusTest : ChipFixture, testing::Test {
    emu::Bus bus{warnings};
    emu::Pwr pwr{ctx, rcc};
    BusTest() {
        bus.attach(emu::RCC_BASE, 0x400, rcc);
        bus.attach(emu::PWR_BASE, 0x400, pwr);
    }
};

// Silently reading 0 from a block the emulator lacks would hide what the firmware expects
// there: each such place is reported once, by bus and address, and a write to a register that
// takes none by its name.
TEST_F(BusTest, UnmodelledAccessesAreReportedOnceEach) {
    EXPECT_EQ(bus.read(0x40012C00, 4), 0U);
    bus.write(0x40012C00, 4, 1);
    bus.read(0x40012C00, 4);
    bus.read(emu::RCC_BASE + 0x80, 4);
    bus.write(emu::RCC_BASE + 0x1C, 4, 1); // CIFR is read-only
    ASSERT_EQ(warnings.list().size(), 3U);
    EXPECT_EQ(warnings.list()[0], "APB2 peripheral at 0x40012c00 is not modelled");
    EXPECT_EQ(warnings.list()[1], "RCC register at 0x40021080 is not modelled");
    EXPECT_EQ(warnings.list()[2], "RCC CIFR write at 0x4002101c is not modelled");
}

// An image that touches a new unmodelled address on every access must not grow the list
// without bound: past the cap, one closing line counts what was left out.
TEST_F(BusTest, ReportsPastTheCapAreCountedNotKept) {
    const uint32_t base = 0x50060000; // an AHB2 block the emulator lacks
    for (uint32_t i = 0; i < emu::Warnings::LIMIT + 50; ++i) {
        bus.read(base + i * 4U, 4);
    }
    bus.read(base, 4); // listed already: not counted again
    const std::vector<std::string> list = warnings.list();
    ASSERT_EQ(list.size(), emu::Warnings::LIMIT + 1);
    EXPECT_EQ(list.front(), "AHB2 peripheral at 0x50060000 is not modelled");
    EXPECT_EQ(list.back(), "warnings past the first 100: 50 more not listed");
}

// PWR registers read 0 and ignore writes until PWREN is set.
TEST_F(BusTest, BlockWithItsClockOffReadsZeroAndIsReported) {
    EXPECT_EQ(bus.read(emu::PWR_BASE, 4), 0U);
    bus.write(emu::RCC_BASE + 0x58, 4, 1U << 28);
    EXPECT_EQ(bus.read(emu::PWR_BASE, 4), 0x200U);
    ASSERT_EQ(warnings.list().size(), 1U);
    EXPECT_EQ(warnings.list()[0], "PWR accessed while its bus clock is off (RCC APB1ENR1 bit 28)");
}

// A change of VOS raises VOSF until the regulator has settled; rewriting the same range does not.
TEST_F(BusTest, VosfFollowsARangeChange) {
    bus.write(emu::RCC_BASE + 0x58, 4, 1U << 28);
    bus.write(emu::PWR_BASE, 4, 0x200U);
    EXPECT_EQ(bus.read(emu::PWR_BASE + 0x14, 4) & (1U << 10), 0U);
    bus.write(emu::PWR_BASE, 4, 0x400U);
    EXPECT_NE(bus.read(emu::PWR_BASE + 0x14, 4) & (1U << 10), 0U);
    advance(25 * US);
    EXPECT_EQ(bus.read(emu::PWR_BASE + 0x14, 4) & (1U << 10), 0U);
    EXPECT_EQ(pwr.vos(), 2U);
}

// A byte write lands in its lane only.
TEST_F(BusTest, ByteWritesReachTheirLane) {
    bus.write(emu::RCC_BASE + 0x88 + 1, 1, 0x30);
    EXPECT_EQ(rcc.ccipr(), 0x3000U);
    EXPECT_EQ(bus.read(emu::RCC_BASE + 0x88 + 1, 1), 0x30U);
}

} // namespace
