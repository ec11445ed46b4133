// The messages of POST /control and POST /motion: what each takes, and every kind of message that
// is refused, with the reason it gives.
#include "serve/messages.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using serve::Control;
using serve::Fields;
using serve::Motion;
using serve::Speed;

struct ControlRow {
    const char* name;
    Fields fields;
    Control control;
};

class ControlTaken : public testing::TestWithParam<ControlRow> {};

TEST_P(ControlTaken, AsAsked) {
    const auto parsed = serve::parse_control(GetParam().fields);
    ASSERT_TRUE(std::holds_alternative<Control>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<Control>(parsed), GetParam().control);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlTaken,
    testing::Values(
        ControlRow{"Pause", {{"action", "pause"}}, {.action = Control::Action::Pause}},
        ControlRow{"Resume", {{"action", "resume"}}, {.action = Control::Action::Resume}},
        ControlRow{"Restart", {{"action", "restart"}}, {.action = Control::Action::Restart}},
        ControlRow{"RealTime",
                   {{"action", "speed"}, {"speed", "1"}},
                   {.action = Control::Action::SetSpeed, .speed = Speed::RealTime}},
        ControlRow{"TenTimes",
                   {{"action", "speed"}, {"speed", "10"}},
                   {.action = Control::Action::SetSpeed, .speed = Speed::TenTimes}},
        ControlRow{"AsFastAsItGoes",
                   {{"action", "speed"}, {"speed", "max"}},
                   {.action = Control::Action::SetSpeed, .speed = Speed::Max}}),
    support::RowName());

struct MotionRow {
    const char* name;
    Fields fields;
    Motion motion;
};

class MotionTaken : public testing::TestWithParam<MotionRow> {};

TEST_P(MotionTaken, AsAsked) {
    const auto parsed = serve::parse_motion(GetParam().fields);
    ASSERT_TRUE(std::holds_alternative<Motion>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<Motion>(parsed), GetParam().motion);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MotionTaken,
    testing::Values(MotionRow{"Rest", {{"x", "0"}, {"y", "0"}, {"z", "0"}}, {}},
                    MotionRow{"EachAxis",
                              {{"x", "1.5"}, {"y", "-20"}, {"z", "300"}},
                              {.rates = {.x = 1.5, .y = -20.0, .z = 300.0}}},
                    MotionRow{"TheSensorsRange",
                              {{"x", "2000"}, {"y", "-2000"}, {"z", "0"}},
                              {.rates = {.x = 2000.0, .y = -2000.0, .z = 0.0}}},
                    MotionRow{
                        "NoiseAndBias",
                        {{"x", "0"}, {"y", "0"}, {"z", "0"}, {"noise", "0.5"}, {"bias", "-3"}},
                        {.rates = {}, .noise = 0.5, .bias = -3.0}}),
    support::RowName());

struct Refused {
    const char* name;
    bool control; // else motion
    Fields fields;
    std::string reason;
};

class MessageRefused : public testing::TestWithParam<Refused> {};

TEST_P(MessageRefused, WithItsReason) {
    const Refused& row = GetParam();
    const std::string reason = row.control ? std::get<std::string>(serve::parse_control(row.fields))
                                           : std::get<std::string>(serve::parse_motion(row.fields));
    EXPECT_EQ(reason, row.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageRefused,
    testing::Values(
        Refused{"NoAction", true, {}, "field action missing"},
        Refused{"UnknownAction",
                true,
                {{"action", "reboot"}},
                "action: not pause, resume, restart or speed: 'reboot'"},
        Refused{"ActionTwice",
                true,
                {{"action", "pause"}, {"action", "resume"}},
                "field 'action' given twice"},
        Refused{"UnknownControlField",
                true,
                {{"action", "pause"}, {"speed", "10"}},
                "unknown field 'speed'"},
        Refused{"SpeedMissing", true, {{"action", "speed"}}, "field speed missing"},
        Refused{"SpeedNotOffered",
                true,
                {{"action", "speed"}, {"speed", "2"}},
                "speed: not 1, 10 or max: '2'"},
        Refused{"RateMissing", false, {{"x", "0"}, {"y", "0"}}, "field z missing"},
        Refused{"UnknownMotionField",
                false,
                {{"x", "0"}, {"y", "0"}, {"z", "0"}, {"w", "1"}},
                "unknown field 'w'"},
        Refused{"NotANumber",
                false,
                {{"x", "NaN"}, {"y", "0"}, {"z", "0"}},
                "x: not a finite number: 'NaN'"},
        Refused{"Infinite",
                false,
                {{"x", "0"}, {"y", "inf"}, {"z", "0"}},
                "y: not a finite number: 'inf'"},
        Refused{"Empty", false, {{"x", "0"}, {"y", "0"}, {"z", ""}}, "z: not a finite number: ''"},
        Refused{"TrailingJunk",
                false,
                {{"x", "5deg"}, {"y", "0"}, {"z", "0"}},
                "x: not a finite number: '5deg'"},
        Refused{"BeyondTheRange",
                false,
                {{"x", "0"}, {"y", "0"}, {"z", "2000.5"}},
                "z: out of range: '2000.5'"},
        Refused{"BelowTheRange",
                false,
                {{"x", "-2001"}, {"y", "0"}, {"z", "0"}},
                "x: out of range: '-2001'"},
        Refused{"NegativeNoise",
                false,
                {{"x", "0"}, {"y", "0"}, {"z", "0"}, {"noise", "-1"}},
                "noise: out of range: '-1'"},
        Refused{"BiasBeyondTheRange",
                false,
                {{"x", "0"}, {"y", "0"}, {"z", "0"}, {"bias", "1e9"}},
                "bias: out of range: '1e9'"},
        Refused{"ControlBytesQuoted",
                false,
                {{"x", "\x1b[2J"}, {"y", "0"}, {"z", "0"}},
                "x: not a finite number: '\\x1B[2J'"}),
    support::RowName());

} // namespace
