// I2C1 at register level against a device behind it: the master sequences, their bus time,
// the flags, NACK for an absent or refusing device, and the stuck bus.
#include "chip_fixture.h"
#include "emu/i2c.h"
#include "hal_clock_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t CR1 = 0x00;
constexpr uint32_t CR2 = 0x04;
constexpr uint32_t TIMINGR = 0x10;
constexpr uint32_t ISR = 0x18;
constexpr uint32_t ICR = 0x1C;
constexpr uint32_t RXDR = 0x24;
constexpr uint32_t TXDR = 0x28;
constexpr uint32_t ALL = 0xFFFFFFFFU;

constexpr uint32_t TXIS = 1U << 1;
constexpr uint32_t RXNE = 1U << 2;
constexpr uint32_t NACKF = 1U << 4;
constexpr uint32_t STOPF = 1U << 5;
constexpr uint32_t TC = 1U << 6;
constexpr uint32_t BUSY = 1U << 15;
constexpr uint32_t START = 1U << 13;
constexpr uint32_t RD_WRN = 1U << 10;
constexpr uint32_t AUTOEND = 1U << 25;
constexpr uint32_t TIMING = 0x10909CECU;

// A register device that logs what the bus does to it.
struct FakeDevice final : devices::I2cTarget {
    std::string log;
    bool accept_writes = true;
    uint8_t next = 0x40;
    bool start(bool read, devices::Nanoseconds /*now*/) override {
        log += read ? "Sr " : "Sw ";
        return true;
    }
    bool write(uint8_t byte, devices::Nanoseconds /*now*/) override {
        log += "W" + std::to_string(byte) + " ";
        return accept_writes;
    }
    uint8_t read(devices::Nanoseconds /*now*/) override {
        log += "R ";
        return next++;
    }
    void stop(devices::Nanoseconds /*now*/) override { log += "P"; }
};

struct EmuI2c : ChipFixture, testing::Test {
    emu::I2cMaster i2c{ctx, rcc, faults};
    FakeDevice device;
    std::vector<trace::I2cEvent> events;
    emu::Picoseconds t_scl = hal_math::i2c_scl_period_ps(TIMING, emu::MSI_RESET_HZ);

    EmuI2c() {
        i2c.attach(0x68, device);
        i2c.on_event([this](const trace::I2cEvent& e) { events.push_back(e); });
        i2c.write(TIMINGR, TIMING, ALL);
        i2c.write(CR1, 1U, ALL);
    }
    uint32_t isr() { return i2c.read(ISR).value(); }
    // Waits (in bus time) for `flag`; false if it does not come within `limit`.
    bool wait_for(uint32_t flag, emu::Picoseconds limit) {
        const emu::Picoseconds end = now() + limit;
        while (now() < end) {
            if ((isr() & flag) != 0) {
                return true;
            }
            advance(t_scl / 8U);
        }
        return (isr() & flag) != 0;
    }
};

// The register read of the sensor driver: write the register address, repeated start, read
// two bytes with AUTOEND. Flags must come one byte time apart, never all at once.
TEST_F(EmuI2c, RegisterReadSequenceRunsInBusTime) {
    i2c.write(CR2, (0x68U << 1) | (1U << 16) | START, ALL);
    EXPECT_NE(isr() & BUSY, 0U);
    advance(9 * t_scl);
    EXPECT_EQ(isr() & TXIS, 0U) << "TXIS before the address byte was clocked out";
    ASSERT_TRUE(wait_for(TXIS, t_scl));
    EXPECT_EQ(i2c.read(CR2).value() & START, 0U);
    i2c.write(TXDR, 0x43, ALL);
    EXPECT_EQ(isr() & TXIS, 0U);
    advance(8 * t_scl);
    EXPECT_EQ(isr() & TC, 0U);
    ASSERT_TRUE(wait_for(TC, 2 * t_scl));

    i2c.write(CR2, (0x68U << 1) | RD_WRN | (2U << 16) | AUTOEND | START, ALL);
    EXPECT_EQ(isr() & TC, 0U) << "START must clear TC";
    ASSERT_TRUE(wait_for(RXNE, 20 * t_scl)); // address and one data byte
    EXPECT_EQ(isr() & RXNE, RXNE);
    EXPECT_EQ(i2c.read(RXDR).value(), 0x40U);
    ASSERT_TRUE(wait_for(RXNE, 10 * t_scl));
    EXPECT_EQ(i2c.read(RXDR).value(), 0x41U);
    ASSERT_TRUE(wait_for(STOPF, 2 * t_scl));
    EXPECT_EQ(isr() & BUSY, 0U);
    i2c.write(ICR, STOPF, ALL);
    EXPECT_EQ(isr() & STOPF, 0U);

    EXPECT_EQ(device.log, "Sw W67 Sr R R P");
    using K = trace::I2cEvent::Kind;
    ASSERT_EQ(events.size(), 8U);
    EXPECT_EQ(events[0].kind, K::Start);
    EXPECT_EQ(events[1].value, 0xD0);
    EXPECT_TRUE(events[1].ack);
    EXPECT_EQ(events[3].kind, K::Restart);
    EXPECT_EQ(events[4].value, 0xD1);
    EXPECT_TRUE(events[5].ack);
    EXPECT_FALSE(events[6].ack) << "the master must NACK the last byte it reads";
    EXPECT_EQ(events[7].kind, K::Stop);
    EXPECT_EQ(events[1].scl_period, t_scl);
}

// A debugger's look at RXDR and ISR (a peek) takes no byte and clears no flag: the core still
// reads both bytes in order.
TEST_F(EmuI2c, ADebuggersPeekTakesNoByte) {
    i2c.write(CR2, (0x68U << 1) | RD_WRN | (2U << 16) | AUTOEND | START, ALL);
    ASSERT_TRUE(wait_for(RXNE, 20 * t_scl));
    EXPECT_EQ(i2c.peek(RXDR), 0x40U);
    EXPECT_EQ(i2c.peek(ISR), isr());
    EXPECT_EQ(isr() & RXNE, RXNE);
    EXPECT_EQ(i2c.read(RXDR).value(), 0x40U);
    EXPECT_EQ(isr() & RXNE, 0U);
    ASSERT_TRUE(wait_for(RXNE, 10 * t_scl));
    EXPECT_EQ(i2c.read(RXDR).value(), 0x41U);
}

// An address nobody answers: NACKF, then the automatic STOP; the driver must never see TXIS.
TEST_F(EmuI2c, AbsentDeviceIsNackedAndTheMasterStops) {
    i2c.write(CR2, (0x69U << 1) | (1U << 16) | START, ALL);
    ASSERT_TRUE(wait_for(NACKF, 11 * t_scl));
    EXPECT_EQ(isr() & TXIS, 0U);
    ASSERT_TRUE(wait_for(STOPF, t_scl));
    EXPECT_EQ(isr() & (BUSY | TXIS), 0U);
    EXPECT_EQ(device.log, "");
    ASSERT_EQ(events.size(), 3U);
    EXPECT_FALSE(events[1].ack);
}

// A refused data byte ends the transfer the same way.
TEST_F(EmuI2c, RefusedDataByteEndsTheTransferWithNack) {
    device.accept_writes = false;
    i2c.write(CR2, (0x68U << 1) | (2U << 16) | AUTOEND | START, ALL);
    ASSERT_TRUE(wait_for(TXIS, 11 * t_scl));
    i2c.write(TXDR, 0x6B, ALL);
    ASSERT_TRUE(wait_for(NACKF, 10 * t_scl));
    ASSERT_TRUE(wait_for(STOPF, t_scl));
    EXPECT_EQ(isr() & TXIS, 0U);
    EXPECT_EQ(device.log, "Sw W107 P");
}

// With the bus held low by a device, BUSY stays set and START never leaves the cell.
TEST_F(EmuI2c, StuckBusStaysBusyAndNeverStarts) {
    faults.i2c_bus_stuck = true;
    EXPECT_NE(isr() & BUSY, 0U);
    i2c.write(CR2, (0x68U << 1) | (1U << 16) | START, ALL);
    advance(100 * t_scl);
    EXPECT_EQ(isr() & (TXIS | NACKF), 0U);
    EXPECT_NE(i2c.read(CR2).value() & START, 0U);
    EXPECT_TRUE(events.empty());
}

// PE=0 is the software reset: flags cleared, TXE set, the device released.
TEST_F(EmuI2c, DisablingThePeripheralResetsTheTransfer) {
    i2c.write(CR2, (0x68U << 1) | (1U << 16) | START, ALL);
    ASSERT_TRUE(wait_for(TXIS, 11 * t_scl));
    i2c.write(CR1, 0U, ALL);
    EXPECT_EQ(isr(), 1U);
    EXPECT_EQ(device.log, "Sw P");
}

} // namespace
