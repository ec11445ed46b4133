// The whole board on a register-level bring-up: clocks, pins, USART2 and I2C1 driven by the
// core, the device behind I2C1, and the events and model state the run API reports.
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "support/recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;

struct WhoAmI final : devices::I2cTarget {
    uint8_t pointer = 0;
    bool start(bool /*read*/, devices::Nanoseconds /*now*/) override { return true; }
    bool write(uint8_t byte, devices::Nanoseconds /*now*/) override {
        pointer = byte;
        return true;
    }
    uint8_t read(devices::Nanoseconds /*now*/) override { return pointer == 0x75 ? 0x68 : 0; }
    void stop(devices::Nanoseconds /*now*/) override {}
};

struct BringUp : testing::Test {
    emu::Board board{std::filesystem::path(PROGRAMS_DIR) / "bringup.elf"};
    WhoAmI device;
    support::Recorder recorder;
    BringUp() {
        board.attach_sensor(device);
        board.add_sink(recorder);
    }
};

// The byte read over I2C1 must come out of USART2 at 9600 baud from the 80 MHz kernel clock,
// with PA8 high first and low after; the model state must show the configuration made.
TEST_F(BringUp, DeviceRegisterTravelsFromI2cToUsartAndStateShowsTheSetUp) {
    const emu::RunResult result = board.run(100 * MS);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->function, "finish");
    ASSERT_EQ(recorder.bytes.size(), 1U);
    EXPECT_EQ(recorder.bytes[0].value, 0x68);
    EXPECT_EQ(recorder.bytes[0].bit_period, 8333ULL * 12'500ULL); // 8333 clocks of 12.5 ns
    ASSERT_EQ(recorder.levels.size(), 2U);
    EXPECT_TRUE(recorder.levels[0].level);
    EXPECT_FALSE(recorder.levels[1].level);
    EXPECT_LT(recorder.levels[0].time, recorder.bytes[0].time);
    EXPECT_GT(recorder.levels[1].time, recorder.bytes[0].time + 1'040'000);
    EXPECT_EQ(recorder.bus.size(), 7U); // S, address, register, Sr, address, data, P
    EXPECT_TRUE(board.chip().warnings().empty()) << board.chip().warnings().front();

    const emu::BoardState s = board.chip().state();
    EXPECT_EQ(s.sysclk_source, 3U);
    EXPECT_EQ(s.sysclk_hz, 80'000'000U);
    EXPECT_EQ(s.pclk1_hz, 80'000'000U);
    EXPECT_EQ(s.pll.n, 40U);
    EXPECT_EQ(s.pll.m, 1U);
    EXPECT_EQ(s.pll.r, 2U);
    EXPECT_TRUE(s.pll_ready);
    EXPECT_EQ(s.flash_latency, 4U);
    EXPECT_EQ(s.vos, 1U);
    EXPECT_EQ(s.usart2_brr, 8333U);
    EXPECT_EQ(s.i2c1_timingr, 0x10909CECU);
    EXPECT_TRUE(s.i2c1_analog_filter_on);
    EXPECT_EQ(s.systick_reload, 79'999U);
    const emu::PinConfig pa9 = board.chip().gpioa().pin(9);
    EXPECT_EQ(pa9.mode, 2U);
    EXPECT_EQ(pa9.otype, 1U);
    EXPECT_EQ(pa9.af, 4U);
}

// An absent device: the read is NACKed and the bring-up's unbounded wait for RXNE never ends;
// the run must still finish at its duration, not hang.
TEST(BringUpWithoutDevice, UnboundedWaitOnADeadBusRunsToTheEnd) {
    emu::Board board{std::filesystem::path(PROGRAMS_DIR) / "bringup.elf"};
    const emu::RunResult result = board.run(50 * MS);
    EXPECT_FALSE(result.halt.has_value());
    EXPECT_EQ(result.time, 50 * MS);
    EXPECT_GT(result.skipped_cycles, result.cycles / 2);
}

// A register-level driver image run to its end against the sensor model, with a rate about x
// rising 1 deg/s per millisecond (131 LSB per sample at 1 kHz).
class RisingRateDriver : public testing::Test {
  protected:
    emu::Chip& run(const char* program) {
        board_.emplace(std::filesystem::path(PROGRAMS_DIR) / program);
        board_->attach_sensor(sensor_);
        const emu::RunResult result = board_->run(1'000 * MS);
        EXPECT_EQ(result.halt ? result.halt->function : "", "finish");
        return board_->chip();
    }
    static devices::MotionScenario rising() {
        std::istringstream rows("t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n1,1000,0,0\n");
        return devices::MotionScenario::parse(rows);
    }
    devices::Mpu6050 sensor_{rising()};
    std::optional<emu::Board> board_;
};

// A driver that polls INT_STATUS's data-ready: each sample it reads is fresh (one sample period
// after the one before, so about 131 LSB further, never the same twice, never one skipped), at
// the configured rate (50 samples in about 50 ticks of 1 ms).
TEST_F(RisingRateDriver, PollingDataReadyReadsEachSampleOnceAtTheSampleRate) {
    const emu::Chip& chip = run("data_ready.elf");
    constexpr size_t SAMPLES = 50;
    std::array<int16_t, SAMPLES> samples{};
    std::array<uint32_t, SAMPLES> ticks{};
    ASSERT_TRUE(chip.read_global("samples", samples.data(), sizeof samples));
    ASSERT_TRUE(chip.read_global("sample_ticks", ticks.data(), sizeof ticks));
    for (size_t n = 1; n < SAMPLES; ++n) {
        EXPECT_NEAR(samples.at(n) - samples.at(n - 1), 131, 2) << "sample " << n;
    }
    EXPECT_NEAR(static_cast<double>(ticks.back() - ticks.front()), SAMPLES - 1.0, 2.0);
    EXPECT_GT(chip.global<uint32_t>("polls").value_or(0), SAMPLES) << "it had to wait";
}

// A driver that reads the FIFO after 20 ms at 1 kHz, GYRO_XOUT only: the count it reads is two
// bytes a sample of those 20 ms, and the bytes are every sample in turn (each 131 LSB after the
// one before), as a burst read of FIFO_R_W gives them.
TEST_F(RisingRateDriver, ReadingTheFifoGetsEverySampleInTurn) {
    const emu::Chip& chip = run("fifo_read.elf");
    const uint32_t count = chip.global<uint32_t>("fifo_count").value_or(0);
    EXPECT_NEAR(count, 40, 2);
    std::array<uint8_t, 64> bytes{};
    ASSERT_TRUE(chip.read_global("fifo_bytes", bytes.data(), sizeof bytes));
    const auto word = [&bytes](size_t at) {
        return static_cast<int16_t>(static_cast<uint16_t>((bytes.at(at) << 8U) | bytes.at(at + 1)));
    };
    for (size_t n = 2; n + 1 < count; n += 2) {
        EXPECT_NEAR(word(n) - word(n - 2), 131, 2) << "sample " << n / 2;
    }
    EXPECT_TRUE(sensor_.unmodelled().empty());
}

// The same image gives the same events, bit for bit.
TEST(Determinism, TwoRunsGiveTheSameEvents) {
    support::Recorder recorders[2];
    for (support::Recorder& r : recorders) {
        emu::Board board{std::filesystem::path(PROGRAMS_DIR) / "bringup.elf"};
        WhoAmI device;
        board.attach_sensor(device);
        board.add_sink(r);
        board.run(100 * MS);
    }
    EXPECT_EQ(recorders[0].bytes, recorders[1].bytes);
    EXPECT_EQ(recorders[0].levels, recorders[1].levels);
}

} // namespace
