// The options of a live run: what --realtime, --serial, --motion and a scenario of `-` take, and
// what it refuses with a short message that quotes the value escaped.
#include "support/row_name.h"
#include "tools/run_options.h"

#include <CLI/CLI.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<tools::RunOptions> parse(std::vector<std::string> args, std::string& error) {
    tools::RunOptions options;
    CLI::App app;
    tools::add_run_options(app, options);
    std::reverse(args.begin(), args.end()); // CLI11 takes the arguments last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& refused) {
        error = refused.what();
        return std::nullopt;
    }
    return options;
}

struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
};

class RefusedLiveOption : public testing::TestWithParam<Refused> {};

TEST_P(RefusedLiveOption, IsRefusedWithAShortMessage) {
    std::string error;
    ASSERT_FALSE(parse(GetParam().args, error)) << "accepted";
    EXPECT_NE(error.find(GetParam().message_part), std::string::npos) << error;
    EXPECT_LT(error.size(), 120U) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLiveOption,
    testing::Values(
        Refused{"RealtimeZero", {"--realtime", "0"}, "between 0.001 and 1e6: '0'"},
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
        Refused{"MotionBesideAScenario", {"-", "--motion", "tcp:5556"}, "excludes"},
        Refused{"ScenarioMissing", {"no-such-file.csv"}, "no-such-file.csv"}),
    support::RowName());

struct Accepted {
    const char* name;
    std::vector<std::string> args;
    std::optional<double> realtime;
    std::optional<tools::LiveLine> serial;
    std::optional<tools::LiveLine> motion = std::nullopt;
    std::optional<std::filesystem::path> scenario = std::nullopt;
};

class AcceptedLiveOption : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLiveOption, TakesTheValue) {
    std::string error;
    const auto options = parse(GetParam().args, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->realtime, GetParam().realtime);
    EXPECT_EQ(options->serial, GetParam().serial);
    EXPECT_EQ(options->motion, GetParam().motion);
    EXPECT_EQ(options->scenario, GetParam().scenario);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedLiveOption,
    testing::Values(Accepted{"NotLive", {}, std::nullopt, std::nullopt},
                    Accepted{"RealtimeAloneIsRealTime", {"--realtime"}, 1.0, std::nullopt},
                    Accepted{"RealtimeHalfSpeed", {"--realtime", "0.5"}, 0.5, std::nullopt},
                    Accepted{"RealtimeTenTimes", {"--realtime=10"}, 10.0, std::nullopt},
                    Accepted{"RealtimeBeforeAnotherOption",
                             {"--realtime", "--serial", "pty"},
                             1.0,
                             tools::LiveLine{.kind = tools::LiveLine::Kind::Pty}},
                    Accepted{"SerialTcp",
                             {"--serial", "tcp:5555"},
                             std::nullopt,
                             tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 5555}},
                    Accepted{"SerialAnyFreePort",
                             {"--serial", "tcp:0"},
                             std::nullopt,
                             tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 0}},
                    Accepted{"MotionFromAProducer",
                             {"--motion", "tcp:5556"},
                             std::nullopt,
                             std::nullopt,
                             tools::LiveLine{.kind = tools::LiveLine::Kind::Tcp, .port = 5556}},
                    Accepted{"ScenarioOnStandardInput",
                             {"-", "--realtime"},
                             1.0,
                             std::nullopt,
                             std::nullopt,
                             std::filesystem::path("-")}),
    support::RowName());

} // namespace
