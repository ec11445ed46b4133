// GPIO at register level: port A's reset state, BSRR with set winning, and the PA8 events
// (first drive included, none for writes that change nothing).
#include "chip_fixture.h"
#include "emu/gpio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t MODER = 0x00;
constexpr uint32_t IDR = 0x10;
constexpr uint32_t ODR = 0x14;
constexpr uint32_t BSRR = 0x18;
constexpr uint32_t ALL = 0xFFFFFFFFU;

struct EmuGpio : ChipFixture, testing::Test {
    emu::GpioPort port{ctx, rcc, 'A', emu::enable::GPIOA, emu::GPIOA_RESET};
    std::vector<bool> levels;
    EmuGpio() {
        port.watch(8, [this](emu::Picoseconds, bool level) { levels.push_back(level); });
    }
    void make_pa8_output() {
        port.write(MODER, (port.read(MODER).value() & ~(3U << 16)) | (1U << 16), ALL);
    }
};

// Port A does not reset to zero: the debug pins are alternate functions with pulls.
TEST_F(EmuGpio, PortAResetsWithTheDebugPinsConfigured) {
    EXPECT_EQ(port.read(MODER).value(), 0xABFFFFFFU);
    EXPECT_EQ(port.read(0x08).value(), 0x0C000000U);
    EXPECT_EQ(port.read(0x0C).value(), 0x64000000U);
    EXPECT_FALSE(port.driven(8).has_value());
    EXPECT_FALSE(port.clocked());
}

// Latch set before the pin becomes an output: one event, high, at the moment it is driven;
// no low pulse in between and nothing for a write that changes no level.
TEST_F(EmuGpio, FirstDriveIsAnEventAndOnlyChangesFollow) {
    port.write(BSRR, 1U << 8, ALL);
    EXPECT_TRUE(levels.empty()) << "an input pin drives nothing";
    make_pa8_output();
    ASSERT_EQ(levels, std::vector<bool>{true});
    port.write(BSRR, 1U << 8, ALL);
    port.write(ODR, port.read(ODR).value(), ALL);
    EXPECT_EQ(levels.size(), 1U);
    port.write(BSRR, 1U << 24, ALL);
    EXPECT_EQ(levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(port.read(IDR).value() & (1U << 8), 0U);
}

// With the set and the reset bit of a pin in one BSRR write, set wins.
TEST_F(EmuGpio, BsrrSetWinsOverReset) {
    make_pa8_output();
    port.write(BSRR, (1U << 8) | (1U << 24), ALL);
    EXPECT_NE(port.read(ODR).value() & (1U << 8), 0U);
}

} // namespace
