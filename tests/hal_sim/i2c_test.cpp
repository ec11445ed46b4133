// I2C1: set-up, filters, and the register protocol on the simulated bus with its timing,
// acknowledges and failures.
#include "sim_fixture.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <array>

namespace sim_test {
namespace {

using sim_test::PrintTo; // found by the tables' printing

constexpr uint16_t DEVICE = 0x68U << 1U;
constexpr uint16_t ABSENT = 0x50U << 1U;
constexpr uint16_t REG = 0x43U;
constexpr uint32_t TIMEOUT = 1000U;
constexpr sim::Nanoseconds SCL = 10 * US; // 0x10909CEC at 80 MHz

// A register file with an auto-incrementing pointer, set by the first byte written.
class RegisterFile : public devices::I2cTarget {
  public:
    std::array<uint8_t, 256> regs{};
    std::vector<sim::Nanoseconds> stops;

    bool start(bool read, sim::Nanoseconds /*now*/) override {
        pointer_set_ = read;
        return true;
    }
    bool write(uint8_t byte, sim::Nanoseconds /*now*/) override {
        if (!pointer_set_) {
            pointer_ = byte;
            pointer_set_ = true;
        } else {
            regs.at(pointer_++) = byte;
        }
        return true;
    }
    uint8_t read(sim::Nanoseconds /*now*/) override { return regs.at(pointer_++); }
    void stop(sim::Nanoseconds now) override { stops.push_back(now); }

  private:
    uint8_t pointer_ = 0;
    bool pointer_set_ = false;
};

class SimI2c : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        start_at_80mhz();
        handle_.Instance = I2C1;
        handle_.Init.Timing = 0x10909CECU;
        handle_.Init.AddressingMode = I2C_ADDRESSINGMODE_7BIT;
        ASSERT_EQ(HAL_I2C_Init(&handle_), HAL_OK);
        ASSERT_EQ(HAL_I2CEx_ConfigAnalogFilter(&handle_, I2C_ANALOGFILTER_ENABLE), HAL_OK);
        ASSERT_EQ(HAL_I2CEx_ConfigDigitalFilter(&handle_, 0), HAL_OK);
        for (uint8_t i = 0; i < 6; ++i) {
            sensor_.regs.at(REG + i) = static_cast<uint8_t>(0xA0U + i);
        }
        sim::attach_i2c1_device(0x68, sensor_);
        sim::add_sink(recorder_);
    }

    HAL_StatusTypeDef read6(uint16_t address = DEVICE, uint32_t timeout = TIMEOUT) {
        return HAL_I2C_Mem_Read(&handle_, address, REG, I2C_MEMADD_SIZE_8BIT, buffer_.data(), 6,
                                timeout);
    }

    void expect_ready() const {
        EXPECT_EQ(handle_.State, HAL_I2C_STATE_READY);
        EXPECT_EQ(handle_.Lock, HAL_UNLOCKED);
    }

    I2C_HandleTypeDef handle_{};
    RegisterFile sensor_;
    support::Recorder recorder_;
    std::array<uint8_t, 6> buffer_{};
};

// Catches a wrong bus rate, a missing condition or a byte counted with the wrong number of bits:
// START, address, register, RESTART, address, six bytes, STOP = 84 SCL periods.
TEST_F(SimI2c, SixByteReadTakes84SclPeriodsAt100Khz) {
    const sim::Nanoseconds start = sim::now();
    ASSERT_EQ(read6(), HAL_OK);
    EXPECT_EQ(sim::now() - start, 84 * SCL);
    EXPECT_EQ(buffer_, (std::array<uint8_t, 6>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    expect_ready();
}

// Catches conditions out of order, wrong times, wrong acknowledges (the master does not
// acknowledge the last byte) and a missing SCL period for the waveform.
TEST_F(SimI2c, ReadReportsEveryConditionWithItsTime) {
    using Kind = trace::I2cEvent::Kind;
    const sim::Nanoseconds t0 = sim::now();
    ASSERT_EQ(read6(), HAL_OK);
    struct Expected {
        Kind kind;
        sim::Nanoseconds at; // in half SCL periods from the start
        uint8_t value;
        bool ack;
    };
    // A repeated start and a stop have their SDA edge half a period into their own period, after
    // the set-up that makes them decodable.
    const std::vector<Expected> expected = {
        {Kind::Start, 0, 0, false},     {Kind::Byte, 2, 0xD0, true},
        {Kind::Byte, 20, 0x43, true},   {Kind::Restart, 39, 0, false},
        {Kind::Byte, 40, 0xD1, true},   {Kind::Byte, 58, 0xA0, true},
        {Kind::Byte, 76, 0xA1, true},   {Kind::Byte, 94, 0xA2, true},
        {Kind::Byte, 112, 0xA3, true},  {Kind::Byte, 130, 0xA4, true},
        {Kind::Byte, 148, 0xA5, false}, {Kind::Stop, 167, 0, false}};
    ASSERT_EQ(recorder_.bus.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const trace::I2cEvent& event = recorder_.bus[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(event.kind, expected[i].kind);
        EXPECT_EQ(event.time, t0 + expected[i].at * SCL / 2);
        EXPECT_EQ(event.scl_period, 10'000'000U);
        if (event.kind == Kind::Byte) {
            EXPECT_EQ(event.value, expected[i].value);
            EXPECT_EQ(event.ack, expected[i].ack);
        }
    }
    EXPECT_EQ(sensor_.stops, std::vector<sim::Nanoseconds>{t0 + 84 * SCL});
}

// Catches a write that is not one transaction ended by a stop, or that lands elsewhere.
TEST_F(SimI2c, WriteStoresTheByteInOneTransaction) {
    uint8_t value = 0x07;
    const sim::Nanoseconds start = sim::now();
    ASSERT_EQ(HAL_I2C_Mem_Write(&handle_, DEVICE, 0x19, I2C_MEMADD_SIZE_8BIT, &value, 1, TIMEOUT),
              HAL_OK);
    EXPECT_EQ(sensor_.regs.at(0x19), 0x07);
    EXPECT_EQ(sim::now() - start, (1 + 3 * 9 + 1) * SCL);
    EXPECT_EQ(sensor_.stops.size(), 1U);
    expect_ready();
}

// Catches ticks held back during a transfer: time advances byte by byte.
TEST_F(SimI2c, TicksFireDuringATransfer) {
    const uint32_t tick = uwTick;
    sim::advance_by(sim::systick().next_tick - sim::now() - 100 * US);
    ASSERT_EQ(read6(), HAL_OK);
    EXPECT_EQ(uwTick, tick + 1U);
}

// Catches an absent device that seems to answer, a failure that stores bytes, a missing stop or
// a handle left busy.
TEST_F(SimI2c, AbsentDeviceNacksAndStoresNothing) {
    EXPECT_EQ(read6(ABSENT), HAL_ERROR);
    EXPECT_EQ(handle_.ErrorCode, HAL_I2C_ERROR_AF);
    EXPECT_EQ(buffer_, (std::array<uint8_t, 6>{}));
    ASSERT_EQ(recorder_.bus.size(), 3U);
    EXPECT_FALSE(recorder_.bus[1].ack);
    EXPECT_EQ(recorder_.bus[2].kind, trace::I2cEvent::Kind::Stop);
    expect_ready();
    EXPECT_EQ(read6(), HAL_OK);
}

struct NackCase {
    const char* name;
    unsigned byte;
    HAL_StatusTypeDef status;
    size_t stored;
};

class NackAt : public SimI2c, public ::testing::WithParamInterface<NackCase> {};

// Catches a NACK counted at the wrong byte, bytes stored after the failure, or a transfer that
// goes on after it. A refused address, register or read address are also contract rows, run on
// both backends by devices that refuse them; a missing acknowledge on a byte the master reads
// is the sim's fault alone: on a real bus the master acknowledges those, so no device on the
// emulator can make it.
TEST_P(NackAt, StopsAtTheByteAndKeepsOnlyTheBytesBefore) {
    sim::faults().i2c_nack = sim::I2cNack{.byte = GetParam().byte};
    EXPECT_EQ(read6(), GetParam().status);
    for (size_t i = 0; i < buffer_.size(); ++i) {
        EXPECT_EQ(buffer_.at(i), i < GetParam().stored ? 0xA0U + i : 0U) << i;
    }
    EXPECT_EQ(recorder_.bus.back().kind, trace::I2cEvent::Kind::Stop);
    expect_ready();
}

INSTANTIATE_TEST_SUITE_P(Bytes, NackAt,
                         ::testing::Values(NackCase{"address", 0, HAL_ERROR, 0},
                                           NackCase{"register", 1, HAL_ERROR, 0},
                                           NackCase{"read_address", 2, HAL_ERROR, 0},
                                           NackCase{"first_data", 3, HAL_ERROR, 0},
                                           NackCase{"third_data", 5, HAL_ERROR, 2},
                                           NackCase{"last_data", 8, HAL_ERROR, 5},
                                           NackCase{"past_the_end", 9, HAL_OK, 6}),
                         support::RowName());

// Catches a one-shot fault that repeats, or a standing fault that clears.
TEST_F(SimI2c, NackOnTheNextTransferOnlyOrOnEvery) {
    sim::faults().i2c_nack = sim::I2cNack{.byte = 1};
    EXPECT_EQ(read6(), HAL_ERROR);
    EXPECT_EQ(read6(), HAL_OK);
    sim::faults().i2c_nack = sim::I2cNack{.byte = 1, .every_transfer = true};
    EXPECT_EQ(read6(), HAL_ERROR);
    EXPECT_EQ(read6(), HAL_ERROR);
}

// Catches a busy bus that fails at once, waits too long, or puts anything on the wire.
TEST_F(SimI2c, BusHeldBusyFailsAfterJustOver25Ms) {
    sim::faults().i2c_bus_busy = true;
    const sim::Nanoseconds start = sim::now();
    EXPECT_EQ(read6(), HAL_ERROR);
    EXPECT_GT(sim::now() - start, 25 * MS);
    EXPECT_LE(sim::now() - start, 26 * MS);
    EXPECT_EQ(handle_.ErrorCode, HAL_I2C_ERROR_TIMEOUT);
    EXPECT_TRUE(recorder_.bus.empty());
    expect_ready();
}

// Catches a time-out that is ignored or reported as HAL_TIMEOUT (the I2C calls never return it).
TEST_F(SimI2c, TimeOutDuringATransferIsAnError) {
    sim::advance_by(sim::systick().next_tick - sim::now() - 100 * US);
    EXPECT_EQ(read6(DEVICE, 0), HAL_ERROR);
    EXPECT_EQ(handle_.ErrorCode, HAL_I2C_ERROR_TIMEOUT);
    EXPECT_EQ(recorder_.bus.back().kind, trace::I2cEvent::Kind::Stop);
    expect_ready();
}

// Catches a busy-filter fault that is ignored, changes the filter, or leaves the handle held.
// (The handle's own states are rows of the contract tables, tests/hal_contract.)
TEST_F(SimI2c, FilterFaultRefusesBothFilters) {
    sim::faults().i2c_filter_busy = true;
    EXPECT_EQ(HAL_I2CEx_ConfigAnalogFilter(&handle_, I2C_ANALOGFILTER_DISABLE), HAL_BUSY);
    EXPECT_EQ(HAL_I2CEx_ConfigDigitalFilter(&handle_, 3), HAL_BUSY);
    EXPECT_TRUE(sim::i2c1().analog_filter);
    EXPECT_EQ(sim::i2c1().digital_filter, 0U);
    expect_ready();
    sim::faults().i2c_filter_busy = false;
    EXPECT_EQ(HAL_I2CEx_ConfigAnalogFilter(&handle_, I2C_ANALOGFILTER_DISABLE), HAL_OK);
    EXPECT_FALSE(sim::i2c1().analog_filter);
}

// Catches a timing value written with its reserved bits, or the hook called on a handle that is
// past its reset state.
TEST_F(SimI2c, InitWritesTimingAndCallsTheHookOnlyFromReset) {
    EXPECT_EQ(sim::i2c1().timingr, 0x10909CECU);
    EXPECT_NE(sim::clock_tree().apb1enr1 & RCC_APB1ENR1_I2C1EN, 0U);
    sim::reset();
    __HAL_RCC_I2C1_CLK_ENABLE(); // the peripheral clocked, its pins at reset
    I2C_HandleTypeDef again{};
    again.Instance = I2C1;
    again.State = HAL_I2C_STATE_READY;
    again.Init.Timing = 0x1F909CECU;
    EXPECT_EQ(HAL_I2C_Init(&again), HAL_OK);
    EXPECT_EQ(sim::i2c1().timingr, 0x10909CECU);
    EXPECT_EQ(sim::pin(sim::Port::A, 9).mode, GPIO_MODE_ANALOG); // the hook set no pin
}

} // namespace
} // namespace sim_test
