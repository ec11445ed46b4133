// The shared command line: what --duration, --whoami and the options of a live run (--realtime,
// --serial, --motion, --serve, a scenario of `-`) take, and what they refuse with a short message
// that quotes the value escaped.
#include "support/row_name.h"
#include "tools/command_line.h"
#include "tools/run_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Parsed {
    std::optional<tools::RunOptions> options;
    std::string error;
};

Parsed parse(const std::vector<std::string>& args) {
    tools::RunOptions options;
    const auto refused = tools::parse_command_line(
        [&options](CLI::App& app) { tools::add_run_options(app, options); }, args);
    if (refused) {
        return {std::nullopt, *refused};
    }
    return {options, {}};
}

struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
};

class RefusedOption : public testing::TestWithParam<Refused> {};

TEST_P(RefusedOption, IsRefusedWithAShortMessage) {
    const Parsed parsed = parse(GetParam().args);
    ASSERT_FALSE(parsed.options) << "accepted";
    EXPECT_NE(parsed.error.find(GetParam().message_part), std::string::npos) << parsed.error;
    EXPECT_LT(parsed.error.size(), 120U) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOption,
    testing::Values(
        Refused{"DurationNaN", {"--duration", "nan"}, "not a number of seconds: 'nan'"},
        Refused{"DurationWord", {"--duration", "abc"}, "not a number of seconds: 'abc'"},
        Refused{"DurationInfinite", {"--duration", "inf"}, "not a number of seconds"},
        Refused{"DurationOverflowing", {"--duration", "1e400"}, "between 1e-9 and 1e6 s"},
        Refused{"DurationUnderflowing", {"--duration", "1e-400"}, "between 1e-9 and 1e6 s"},
        Refused{"DurationBelowANanosecond", {"--duration", "1e-12"}, "between 1e-9 and 1e6 s"},
        Refused{"DurationZero", {"--duration", "0"}, "between 1e-9 and 1e6 s"},
        Refused{"DurationNegative", {"--duration", "-1"}, "between 1e-9 and 1e6 s"},
        Refused{"DurationBeyondTheLimit", {"--duration", "1e7"}, "between 1e-9 and 1e6 s"},
        Refused{"DurationWithJunk", {"--duration", "5s"}, "not a number of seconds: '5s'"},
        Refused{"DurationHuge", {"--duration", std::string(1000, '9')}, "9999..."},
        Refused{"WhoamiWiderThanAByte", {"--whoami", "0x100"}, "not a byte"},
        Refused{"WhoamiNotANumber", {"--whoami", "zz"}, "not a byte (0xNN or decimal): 'zz'"},
        Refused{"WhoamiHexWithoutDigits", {"--whoami", "0x"}, "not a byte"},
        Refused{"WhoamiControlBytes", {"--whoami", "\x1b[2J"}, "'\\x1B[2J'"},
        Refused{"RealtimeZeroWithoutAPage", {"--realtime", "0"}, "--realtime 0 (a scenario's run"},
        Refused{"RealtimeNegative", {"--realtime=-1"}, "between 0.001 and 1e6: '-1'"},
        Refused{"RealtimeTooSlow", {"--realtime", "0.0001"}, "between 0.001 and 1e6"},
        Refused{"RealtimeTooFast", {"--realtime", "1e7"}, "between 0.001 and 1e6"},
        Refused{"RealtimeNaN", {"--realtime", "nan"}, "between 0.001 and 1e6: 'nan'"},
        Refused{"RealtimeWord", {"--realtime", "fast"}, "between 0.001 and 1e6: 'fast'"},
        Refused{"RealtimeControlBytes", {"--realtime", "\x1b[2J"}, "'\\x1B[2J'"},
        Refused{"SerialFile", {"--serial", "/dev/ttyS0"}, "not pty or tcp:PORT"},
        Refused{"SerialTcpWithoutPort", {"--serial", "tcp:"}, "(PORT 0 to 65535): 'tcp:'"},
        Refused{"SerialPortTooHigh", {"--serial", "tcp:65536"}, "'tcp:65536'"},
        Refused{"SerialPortNegative", {"--serial", "tcp:-1"}, "'tcp:-1'"},
        Refused{"SerialPortWithJunk", {"--serial", "tcp:80x"}, "'tcp:80x'"},
        Refused{"SerialHostGiven", {"--serial", "tcp:0.0.0.0:80"}, "'tcp:0.0.0.0:80'"},
        Refused{"MotionOnAPty", {"--motion", "pty"}, "not tcp:PORT (PORT 0 to 65535): 'pty'"},
        Refused{"MotionPortTooHigh", {"--motion", "tcp:70000"}, "'tcp:70000'"},
        Refused{
            "MotionBesideAScenario", {"-", "--motion", "tcp:5556"}, "--motion takes no scenario"},
        Refused{"ServePortTooHigh", {"--serve", "70000"}, "--serve: not a port (0 to 65535)"},
        Refused{"ServeOnAWord", {"--serve", "pty"}, "not a port (0 to 65535): 'pty'"},
        Refused{"ServeBeforeTheScenario",
                {"--serve", SCENARIOS_DIR "/slow_sweep.csv"},
                "; name the files before --serve"},
        Refused{"ServeBesideAScenarioAtNoPace",
                {"-", "--serve"},
                "--serve with a scenario needs --realtime 0"},
        Refused{"ServeBesideAProducer",
                {"--serve", "--motion", "tcp:5556"},
                "--serve takes no --motion"},
        Refused{"ServeBesideAProducerAtNoPace",
                {"--serve", "--realtime", "0", "--motion", "tcp:0"},
                "--serve takes no --motion"},
        Refused{"ServeAtAFixedPace", {"--serve", "--realtime"}, "--serve takes --realtime 0 only"},
        Refused{"ServeAScenarioAtAFixedPace",
                {"-", "--serve", "--realtime", "2"},
                "--serve takes --realtime 0 only"},
        Refused{"SerialAndMotionOnOnePort",
                {"--serial", "tcp:5556", "--motion", "tcp:5556"},
                "--motion: the same port as --serial: 5556"},
        Refused{"SerialAndPageOnOnePort",
                {"--serve", "5556", "--serial", "tcp:5556"},
                "the same port as --serial: 5556"},
        Refused{"ScenarioMissing", {"no-such-file.csv"}, "SCENARIO: no such file: 'no-such"},
        Refused{"EmptyFolder", {SCENARIOS_DIR "/../tools/gtkwave"}, "no scenario (.csv) in"},
        Refused{"StandardInputTwice", {"-", "-"}, "standard input (-) serves one run only"},
        Refused{"SeveralScenariosWithALog",
                {SCENARIOS_DIR, "--log", "x.csv"},
                "several scenarios run apart"},
        Refused{"UnknownOption", {"--durration=5"}, "no such option: '--durration'"},
        Refused{"RepeatedOption", {"--duration", "1", "--duration=2"}, "--duration is given more"},
        Refused{"LogWithoutAFile", {"--log"}, "--log needs FILE after it"},
        Refused{"DurationWithoutSeconds", {"--duration"}, "--duration needs SECONDS after it"},
        Refused{"JunitWithoutExpectations", {"--junit", "report.xml"}, "--junit needs --expect"},
        Refused{"ToleranceWithoutAStoredLog", {"--tolerance-us", "5"}, "goes with --expect-log"},
        Refused{"ToleranceNegative", {"--tolerance-us", "-1"}, "not a whole number of micro"},
        Refused{"ProfileMissing", {"--sensor-profile", "x.ini"}, "--sensor-profile: no such file"}),
    support::RowName());

struct Accepted {
    const char* name;
    std::vector<std::string> args;
    double duration_s;
    uint8_t whoami;
};

class AcceptedOption : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedOption, TakesTheValue) {
    const Parsed parsed = parse(GetParam().args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->duration_s.value_or(0.0), GetParam().duration_s);
    EXPECT_EQ(parsed.options->whoami, GetParam().whoami);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedOption,
    testing::Values(Accepted{"OneNanosecond", {"--duration", "1e-9"}, 1e-9, 0x68},
                    Accepted{"TheLimit", {"--duration", "1e6"}, 1e6, 0x68},
                    Accepted{"WhoamiHex", {"--whoami", "0x69"}, 0.0, 0x69},
                    Accepted{"WhoamiUpperHex", {"--whoami", "0XFF"}, 0.0, 0xFF},
                    Accepted{"WhoamiLeadingZeroIsDecimal", {"--whoami", "010"}, 0.0, 10},
                    Accepted{"WhoamiDecimal", {"--whoami", "255"}, 0.0, 255}),
    support::RowName());

struct AcceptedLive {
    const char* name;
    std::vector<std::string> args;
    std::optional<double> realtime;
    std::optional<tools::LiveLine> serial;
    std::optional<tools::LiveLine> motion = std::nullopt;
    std::optional<std::filesystem::path> scenario = std::nullopt;
    std::optional<uint16_t> serve = std::nullopt;
};

class AcceptedLiveOption : public testing::TestWithParam<AcceptedLive> {};

TEST_P(AcceptedLiveOption, TakesTheValue) {
    const Parsed parsed = parse(GetParam().args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& options = parsed.options;
    EXPECT_EQ(options->realtime, GetParam().realtime);
    EXPECT_EQ(options->serial, GetParam().serial);
    EXPECT_EQ(options->motion, GetParam().motion);
    EXPECT_EQ(options->scenario, GetParam().scenario);
    EXPECT_EQ(options->serve, GetParam().serve);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedLiveOption,
    testing::Values(AcceptedLive{"NotLive", {}, std::nullopt, std::nullopt},
                    AcceptedLive{"RealtimeAloneIsRealTime", {"--realtime"}, 1.0, std::nullopt},
                    AcceptedLive{"RealtimeHalfSpeed", {"--realtime", "0.5"}, 0.5, std::nullopt},
                    AcceptedLive{"RealtimeTenTimes", {"--realtime=10"}, 10.0, std::nullopt},
                    AcceptedLive{"RealtimeBeforeAnotherOption",
                                 {"--realtime", "--serial", "pty"},
                                 1.0,
                                 tools::LiveLine{.kind = tools::LiveLine::Kind::Pty}},
                    AcceptedLive{"SerialTcp",
                                 {"--serial", "tcp:5555"},
                                 std::nullopt,
                                 tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 5555}},
                    AcceptedLive{"SerialAnyFreePort",
                                 {"--serial", "tcp:0"},
                                 std::nullopt,
                                 tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 0}},
                    AcceptedLive{"MotionFromAProducer",
                                 {"--motion", "tcp:5556"},
                                 std::nullopt,
                                 std::nullopt,
                                 tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 5556}},
                    AcceptedLive{"AnyFreePortForBothLines",
                                 {"--serial", "tcp:0", "--motion", "tcp:0"},
                                 std::nullopt,
                                 tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 0},
                                 tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 0}},
                    AcceptedLive{"ScenarioOnStandardInput",
                                 {"-", "--realtime"},
                                 1.0,
                                 std::nullopt,
                                 std::nullopt,
                                 std::filesystem::path("-")},
                    AcceptedLive{.name = "ServeOnAnyFreePort",
                                 .args = {"--serve"},
                                 .realtime = std::nullopt,
                                 .serial = std::nullopt,
                                 .serve = 0},
                    AcceptedLive{.name = "ServeOnAPortBesideTheRadioLine",
                                 .args = {"--serve", "8080", "--serial", "tcp:0"},
                                 .realtime = std::nullopt,
                                 .serial = tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp},
                                 .serve = 8080},
                    AcceptedLive{.name = "ServeTheBuiltInScenarioWhole",
                                 .args = {"--serve", "--realtime", "0"},
                                 .realtime = 0.0,
                                 .serial = std::nullopt,
                                 .serve = 0},
                    AcceptedLive{.name = "ServeAStreamedScenarioWhole",
                                 .args = {"-", "--realtime=0", "--serve", "8080"},
                                 .realtime = 0.0,
                                 .serial = std::nullopt,
                                 .scenario = std::filesystem::path("-"),
                                 .serve = 8080}),
    support::RowName());

} // namespace
