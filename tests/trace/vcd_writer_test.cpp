#include <trace/vcd_writer.h>

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace trace {
namespace {

constexpr Nanoseconds US = 1'000;
constexpr Nanoseconds MS = 1'000'000;
constexpr Picoseconds BIT_9600 = 104'166'667;
constexpr Picoseconds SCL_100K = 10'000'000;

// Identifiers in declaration order.
constexpr char TX = '!';
constexpr char PA8 = '"';
constexpr char SCL = '#';
constexpr char SDA = '$';
constexpr char GX = '%';
constexpr char MOVFB = '*';

struct Value {
    int64_t tick;
    char id;
    std::string value;

    friend bool operator==(const Value&, const Value&) = default;
};

std::ostream& operator<<(std::ostream& os, const Value& v) {
    return os << '#' << v.tick << ' ' << v.id << '=' << v.value;
}

// The value changes after the initial block, with the timestamps they fall under.
std::vector<Value> changes(const std::string& vcd, int64_t* trailing = nullptr) {
    std::istringstream in(vcd.substr(vcd.find("$dumpvars")));
    std::string line;
    while (std::getline(in, line) && line != "$end") {
    }
    std::vector<Value> values;
    int64_t tick = 0;
    while (std::getline(in, line)) {
        if (line.front() == '#') {
            const int64_t next = std::stoll(line.substr(1));
            EXPECT_GT(next, tick) << "timestamps must increase";
            tick = next;
        } else if (line.front() == 'r') {
            values.push_back({tick, line.back(), line.substr(1, line.size() - 3)});
        } else {
            values.push_back({tick, line[1], line.substr(0, 1)});
        }
    }
    if (trailing != nullptr) {
        *trailing = tick;
    }
    return values;
}

std::vector<Value> only(const std::vector<Value>& values, char id) {
    std::vector<Value> picked;
    for (const auto& v : values) {
        if (v.id == id) {
            picked.push_back(v);
        }
    }
    return picked;
}

class VcdWriterTest : public testing::Test {
  protected:
    std::string finish(Nanoseconds end) {
        writer_.end(end);
        return out_.str();
    }

    std::ostringstream out_;
    VcdWriter writer_{out_};
};

TEST_F(VcdWriterTest, DeclaresTheWiresAndVariablesAndWritesEveryInitialValueAtZero) {
    EXPECT_EQ(finish(1 * MS), "$version motion transmitter trace $end\n"
                              "$timescale 100ns $end\n"
                              "$scope module board $end\n"
                              "$var wire 1 ! USART2_TX $end\n"
                              "$var wire 1 \" PA8 $end\n"
                              "$var wire 1 # I2C1_SCL $end\n"
                              "$var wire 1 $ I2C1_SDA $end\n"
                              "$upscope $end\n"
                              "$scope module firmware $end\n"
                              "$var real 64 % gx $end\n"
                              "$var real 64 & gy $end\n"
                              "$var real 64 ' gz $end\n"
                              "$var real 64 ( newzval $end\n"
                              "$var real 64 ) newyval $end\n"
                              "$var real 64 * movFB $end\n"
                              "$var real 64 + movLR $end\n"
                              "$var real 64 , BV $end\n"
                              "$upscope $end\n"
                              "$enddefinitions $end\n"
                              "#0\n$dumpvars\n1!\nz\"\n1#\n1$\n"
                              "r0 %\nr0 &\nr0 '\nr0 (\nr0 )\nr0 *\nr0 +\nr0 ,\n$end\n"
                              "#10000\n");
}

TEST_F(VcdWriterTest, UartEdgesAreExactPicosecondTimesRounded) {
    writer_.tx(1 * MS, 0x55, BIT_9600);
    const auto tx = changes(finish(3 * MS));
    // A writer that rounded the bit to 1042 ticks first would end the frame at 19378.
    EXPECT_EQ(tx, (std::vector<Value>{{10000, TX, "0"},
                                      {11042, TX, "1"},
                                      {12083, TX, "0"},
                                      {13125, TX, "1"},
                                      {14167, TX, "0"},
                                      {15208, TX, "1"},
                                      {16250, TX, "0"},
                                      {17292, TX, "1"},
                                      {18333, TX, "0"},
                                      {19375, TX, "1"}}));
}

TEST_F(VcdWriterTest, UartWritesOnlyTheEdges) {
    writer_.tx(1 * MS, 0xFF, BIT_9600);
    writer_.tx(2 * MS, 0x00, BIT_9600);
    EXPECT_EQ(changes(finish(5 * MS)),
              (std::vector<Value>{
                  {10000, TX, "0"}, {11042, TX, "1"}, {20000, TX, "0"}, {29375, TX, "1"}}));
}

TEST_F(VcdWriterTest, VariablesAreWrittenOnlyWhenTheyChange) {
    Variables vars;
    vars.gx = 1.0F / 131.0F;
    writer_.variables(1 * MS, vars);
    writer_.variables(2 * MS, vars);
    vars.movFB = -1200;
    writer_.variables(3 * MS, vars);
    EXPECT_EQ(changes(finish(4 * MS)),
              (std::vector<Value>{{10000, GX, "0.007633588"}, {30000, MOVFB, "-1200"}}));
}

TEST_F(VcdWriterTest, Pa8GoesFromUndrivenToItsLevels) {
    writer_.pa8(500 * US, true);
    writer_.pa8(700 * US, true);
    writer_.pa8(5 * MS, false);
    EXPECT_EQ(changes(finish(6 * MS)), (std::vector<Value>{{5000, PA8, "1"}, {50000, PA8, "0"}}));
}

TEST_F(VcdWriterTest, EventsCalledDuringAByteAreMergedInTimeOrder) {
    writer_.i2c({I2cEvent::Kind::Start, 100 * US, 0, false, SCL_100K});
    writer_.i2c({I2cEvent::Kind::Byte, 105 * US, 0xD0, true, SCL_100K});
    writer_.tx(110 * US, 0x00, BIT_9600);
    writer_.variables(150 * US, {.gx = 2.0F});
    writer_.i2c({I2cEvent::Kind::Stop, 200 * US, 0, false, SCL_100K});
    int64_t trailing = 0;
    const auto all = changes(finish(2 * MS), &trailing);
    EXPECT_EQ(trailing, 20000);
    EXPECT_EQ(only(all, GX), (std::vector<Value>{{1500, GX, "2"}}));
    EXPECT_EQ(only(all, TX), (std::vector<Value>{{1100, TX, "0"}, {10475, TX, "1"}}));
    const auto scl = only(all, SCL);
    ASSERT_EQ(scl.size(), 20U) << "9 clock pulses and the stop's";
    EXPECT_EQ(scl.front(), (Value{1050, SCL, "0"}));
    EXPECT_EQ(scl[1], (Value{1100, SCL, "1"}));
    EXPECT_EQ(scl.back(), (Value{1975, SCL, "1"}));
    const auto sda = only(all, SDA);
    EXPECT_EQ(sda.front(), (Value{1000, SDA, "0"})) << "start: SDA falls with SCL high";
    EXPECT_EQ(sda.back(), (Value{2000, SDA, "1"})) << "stop: SDA rises with SCL high";
}

TEST_F(VcdWriterTest, TraceCoversAFrameThatOutlastsTheEnd) {
    writer_.tx(1 * MS, 0x00, BIT_9600);
    int64_t trailing = 0;
    changes(finish(1 * MS + 500 * US), &trailing);
    EXPECT_EQ(trailing, 20417) << "one frame after its start bit";
}

// Changes that round to one tick, whether one call or several bring them: one timestamp, the
// last value of each signal, the signals in declaration order, and nothing for a signal that
// ends the tick where it began.
struct SharedTick {
    const char* name;
    std::function<void(VcdWriter&)> calls;
    std::vector<Value> expected;
};

void PrintTo(const SharedTick& row, std::ostream* os) {
    *os << row.name;
}

class VcdWriterSharedTick : public testing::TestWithParam<SharedTick> {};

TEST_P(VcdWriterSharedTick, IsWrittenOnceWithTheLastValues) {
    std::ostringstream out;
    VcdWriter writer(out);
    GetParam().calls(writer);
    writer.end(1 * MS);
    EXPECT_EQ(changes(out.str()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VcdWriterSharedTick,
    testing::Values(SharedTick{"LaterCallOnTheSameTickComesFirstBySignal",
                               [](VcdWriter& w) {
                                   w.pa8(100 * US, true);
                                   w.tx(100 * US + 30, 0xFF, BIT_9600);
                               },
                               {{1000, TX, "0"}, {1000, PA8, "1"}, {2042, TX, "1"}}},
                    SharedTick{"LaterCallOnTheSameTickOverridesTheValue",
                               [](VcdWriter& w) {
                                   w.pa8(100 * US, true);
                                   w.pa8(100 * US + 40, false);
                                   w.pa8(200 * US, true);
                               },
                               {{1000, PA8, "0"}, {2000, PA8, "1"}}},
                    SharedTick{"BackToItsLevelWithinTheTickLeavesNoLine",
                               [](VcdWriter& w) {
                                   w.pa8(100 * US, true);
                                   w.pa8(200 * US, false);
                                   w.pa8(200 * US + 20, true);
                                   w.pa8(300 * US, false);
                               },
                               {{1000, PA8, "1"}, {3000, PA8, "0"}}},
                    SharedTick{"FrameWithinOneTickEndsWhereItBegan",
                               [](VcdWriter& w) {
                                   w.pa8(100 * US, true);
                                   w.tx(150 * US, 0x00, 1'000);
                                   w.pa8(200 * US, false);
                               },
                               {{1000, PA8, "1"}, {2000, PA8, "0"}}}),
    support::RowName());

} // namespace
} // namespace trace
