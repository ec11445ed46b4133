#include <trace/event_log.h>

#include <gtest/gtest.h>

#include <sstream>

namespace trace {
namespace {

TEST(EventLog, WritesPa8TxResetAndHaltRowsAndNothingElse) {
    std::ostringstream out;
    EventLog log(out);
    log.pa8(1'250, true);
    log.i2c({I2cEvent::Kind::Start, 2'000, 0, false, 10'000'000});
    log.tx(5'000'000, 0x04, 104'166'667);
    log.variables(5'000'100, {1.0F, 2.0F, 3.0F, 4, 5, 6, 7, 8});
    log.tx(5'038'000, 0xFF, 104'166'667);
    log.band(5'100'000'000, {-1, 1, -2, 2});
    log.pa8(5'100'000'000, false);
    log.reset(5'500'000'000, "system reset request");
    log.halt(6'000'000'000, "HardFault_Handler");
    log.end(7'000'000'000);
    EXPECT_EQ(out.str(), "time_ns,signal,value\n"
                         "1250,pa8,1\n"
                         "5000000,tx,4\n"
                         "5038000,tx,255\n"
                         "5100000000,pa8,0\n"
                         "5500000000,reset,system reset request\n"
                         "6000000000,halt,HardFault_Handler\n");
}

TEST(EventLog, EmptyRunIsJustTheHeader) {
    std::ostringstream out;
    EventLog log(out);
    log.end(0);
    EXPECT_EQ(out.str(), "time_ns,signal,value\n");
}

} // namespace
} // namespace trace
