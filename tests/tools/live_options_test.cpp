// The options of a live run: what --realtime takes, and what it refuses with a short message
// that quotes the value escaped.
#include "support/row_name.h"
#include "tools/run_options.h"

#include <CLI/CLI.hpp>

#include <gtest/gtest.h>

#include <algorithm>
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
    testing::Values(Refused{"RealtimeZero", {"--realtime", "0"}, "between 0.001 and 1e6: '0'"},
                    Refused{"RealtimeNegative", {"--realtime=-1"}, "between 0.001 and 1e6: '-1'"},
                    Refused{"RealtimeTooSlow", {"--realtime", "0.0001"}, "between 0.001 and 1e6"},
                    Refused{"RealtimeTooFast", {"--realtime", "1e7"}, "between 0.001 and 1e6"},
                    Refused{"RealtimeNaN", {"--realtime", "nan"}, "between 0.001 and 1e6: 'nan'"},
                    Refused{
                        "RealtimeWord", {"--realtime", "fast"}, "between 0.001 and 1e6: 'fast'"},
                    Refused{"RealtimeControlBytes", {"--realtime", "\x1b[2J"}, "'\\x1B[2J'"}),
    support::RowName());

struct Accepted {
    const char* name;
    std::vector<std::string> args;
    std::optional<double> realtime;
};

class AcceptedLiveOption : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLiveOption, TakesTheValue) {
    std::string error;
    const auto options = parse(GetParam().args, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->realtime, GetParam().realtime);
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedLiveOption,
                         testing::Values(Accepted{"NotPaced", {}, std::nullopt},
                                         Accepted{"RealtimeAloneIsRealTime", {"--realtime"}, 1.0},
                                         Accepted{"RealtimeHalfSpeed", {"--realtime", "0.5"}, 0.5},
                                         Accepted{"RealtimeTenTimes", {"--realtime=10"}, 10.0},
                                         Accepted{"RealtimeBeforeAnotherOption",
                                                  {"--realtime", "--duration", "5"},
                                                  1.0}),
                         support::RowName());

} // namespace
