// The waveform decoded by sigrok's uart and i2c decoders, as PulseView would show it.
#include <trace/vcd_writer.h>

#include "support/row_name.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace trace {
namespace {

constexpr Nanoseconds US = 1'000;
constexpr Picoseconds BIT_9600 = 104'166'667;
constexpr Picoseconds SCL_100K = 10'000'000;
constexpr Picoseconds SCL_400K = 2'500'000;

std::string run(const std::string& command) {
    std::string output;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return output;
    }
    std::array<char, 4096> chunk{};
    while (const auto n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
        output.append(chunk.data(), n);
    }
    return output;
}

class VcdDecode : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(SIGROK_CLI))
            << "sigrok-cli is needed to check the waveform (install sigrok-cli): " << SIGROK_CLI;
        out_.open(path_);
    }

    std::string decode(const std::string& decoder) {
        writer_.end(end_);
        out_.close();
        return run(std::string(SIGROK_CLI) + " -i " + path_.string() + " -I vcd " + decoder +
                   " 2>&1");
    }

    // Half an SCL period, the gap left before and after each start and stop.
    [[nodiscard]] Nanoseconds gap() const { return static_cast<Nanoseconds>(scl_period_ / 2'000); }
    // A byte with its acknowledge; returns the time the next one may start.
    Nanoseconds byte(Nanoseconds time, uint8_t value, bool ack) {
        writer_.i2c({I2cEvent::Kind::Byte, time, value, ack, scl_period_});
        return time + 18 * gap();
    }
    // A start or stop; returns the time the next byte may start.
    Nanoseconds condition(I2cEvent::Kind kind, Nanoseconds time) {
        writer_.i2c({kind, time, 0, false, scl_period_});
        return time + gap();
    }
    // The register read of the sensor driver: address write, register, repeated start,
    // address read, data bytes with the last one not acknowledged.
    Nanoseconds register_read(Nanoseconds t, uint8_t address, uint8_t reg,
                              std::initializer_list<uint8_t> data) {
        t = condition(I2cEvent::Kind::Start, t);
        t = byte(t, static_cast<uint8_t>(address << 1U), true);
        t = byte(t, reg, true);
        t = condition(I2cEvent::Kind::Start, t + gap());
        t = byte(t, static_cast<uint8_t>(static_cast<unsigned>(address << 1U) | 1U), true);
        std::size_t left = data.size();
        for (const auto value : data) {
            t = byte(t, value, --left != 0);
        }
        return condition(I2cEvent::Kind::Stop, t + gap());
    }
    Nanoseconds register_write(Nanoseconds t, uint8_t address, uint8_t reg, uint8_t value) {
        t = condition(I2cEvent::Kind::Start, t);
        t = byte(t, static_cast<uint8_t>(address << 1U), true);
        t = byte(t, reg, true);
        t = byte(t, value, true);
        return condition(I2cEvent::Kind::Stop, t + gap());
    }

    Picoseconds scl_period_ = SCL_100K;

    support::Scratch scratch_{"vcd_decode"};
    std::filesystem::path path_ = scratch_.file("run.vcd");
    std::ofstream out_;
    VcdWriter writer_{out_};
    Nanoseconds end_ = 200'000 * US;
};

TEST_F(VcdDecode, UartBytesDecodeExactlyAtTheFirstByteAndBackToBack) {
    Variables vars;
    writer_.pa8(100 * US, true);
    writer_.tx(100 * US, 0x41, BIT_9600);
    Nanoseconds t = 1'142 * US;
    for (const uint8_t byte : std::array<uint8_t, 4>{0x00, 0x04, 0xFF, 0x80}) {
        writer_.tx(t, byte, BIT_9600);
        vars.gz += 1.5F;
        vars.movFB = static_cast<int16_t>(vars.movFB - 300);
        writer_.variables(t + 500 * US, vars);
        t += 38'000 * US;
    }
    EXPECT_EQ(decode("-P uart:baudrate=9600:tx=USART2_TX -A uart=tx-data"),
              "uart-1: 41\nuart-1: 00\nuart-1: 04\nuart-1: FF\nuart-1: 80\n");
}

struct BusSpeed {
    const char* name;
    Picoseconds scl_period;
};

class VcdDecodeI2c : public VcdDecode, public testing::WithParamInterface<BusSpeed> {};

TEST_P(VcdDecodeI2c, RegisterReadAndWriteDecodeWithAddressesAndAcks) {
    scl_period_ = GetParam().scl_period;
    Nanoseconds t = register_read(10 * US, 0x68, 0x75, {0x68});
    t = register_write(t + 100 * US, 0x68, 0x6B, 0x00);
    register_read(t + 100 * US, 0x68, 0x43, {0x00, 0x83, 0xFF, 0x7D, 0x41, 0x80});
    EXPECT_EQ(
        decode("-P i2c:scl=I2C1_SCL:sda=I2C1_SDA -A i2c=start:repeat-start:stop:ack:nack:"
               "address-read:address-write:data-read:data-write"),
        "i2c-1: Start\ni2c-1: Write\ni2c-1: Address write: 68\ni2c-1: ACK\ni2c-1: Data write: 75\n"
        "i2c-1: ACK\ni2c-1: Start repeat\ni2c-1: Read\ni2c-1: Address read: 68\ni2c-1: ACK\n"
        "i2c-1: Data read: 68\ni2c-1: NACK\ni2c-1: Stop\n"
        "i2c-1: Start\ni2c-1: Write\ni2c-1: Address write: 68\ni2c-1: ACK\ni2c-1: Data write: 6B\n"
        "i2c-1: ACK\ni2c-1: Data write: 00\ni2c-1: ACK\ni2c-1: Stop\n"
        "i2c-1: Start\ni2c-1: Write\ni2c-1: Address write: 68\ni2c-1: ACK\ni2c-1: Data write: 43\n"
        "i2c-1: ACK\ni2c-1: Start repeat\ni2c-1: Read\ni2c-1: Address read: 68\ni2c-1: ACK\n"
        "i2c-1: Data read: 00\ni2c-1: ACK\ni2c-1: Data read: 83\ni2c-1: ACK\n"
        "i2c-1: Data read: FF\ni2c-1: ACK\ni2c-1: Data read: 7D\ni2c-1: ACK\n"
        "i2c-1: Data read: 41\ni2c-1: ACK\ni2c-1: Data read: 80\ni2c-1: NACK\n"
        "i2c-1: Stop\n");
}

INSTANTIATE_TEST_SUITE_P(BusSpeeds, VcdDecodeI2c,
                         testing::Values(BusSpeed{"Standard100kHz", SCL_100K},
                                         BusSpeed{"Fast400kHz", SCL_400K}),
                         support::RowName());

TEST_F(VcdDecode, AbsentDeviceShowsANackedAddress) {
    const Nanoseconds t = byte(condition(I2cEvent::Kind::Start, 10 * US), 0xD2, false);
    condition(I2cEvent::Kind::Stop, t + gap());
    EXPECT_EQ(decode("-P i2c:scl=I2C1_SCL:sda=I2C1_SDA -A i2c=start:stop:ack:nack:address-write"),
              "i2c-1: Start\ni2c-1: Write\ni2c-1: Address write: 69\ni2c-1: NACK\ni2c-1: Stop\n");
}

TEST_F(VcdDecode, UartAndI2cInterleavedBothDecode) {
    writer_.tx(100 * US, 0x03, BIT_9600);
    register_read(300 * US, 0x68, 0x43, {0x12, 0x34});
    writer_.tx(1'200 * US, 0x02, BIT_9600);
    EXPECT_EQ(decode("-P uart:baudrate=9600:tx=USART2_TX -A uart=tx-data"),
              "uart-1: 03\nuart-1: 02\n");
}

} // namespace
} // namespace trace
