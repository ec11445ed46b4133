// Both runners take the shared run options the same way: each fault switch and the absent sensor
// reach the board they run, the report says where the firmware halted and when the run ended,
// and the sinks are told of the end once.
#include "support/recorder.h"
#include "support/row_name.h"
#include "tools/board_run.h"
#include "tools/run_report.h"
#include "tools/sim_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Runner { Sim, Board };

struct OptionCase {
    std::string name;
    Runner runner;
    std::function<void(tools::RunOptions&)> set;
    std::optional<std::string> halted_in;
    bool pa8_driven;
    bool bytes_sent; // any byte at all; when sent without a working sensor, all are 0
};

tools::RunReport run(Runner runner, const tools::RunOptions& options, trace::Sink& sink) {
    if (runner == Runner::Sim) {
        return tools::SimRun(options).run({&sink});
    }
    return tools::BoardRun(options, {.firmware = FIRMWARE_ELF}).run({&sink});
}

class RunnerOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(RunnerOptions, OptionReachesTheBoardAndTheReportSaysHowTheRunEnded) {
    tools::RunOptions options;
    options.duration_s = 7.0;
    GetParam().set(options);
    support::Recorder recorder;
    const tools::RunReport report = run(GetParam().runner, options, recorder);

    EXPECT_EQ(report.halted_in, GetParam().halted_in);
    EXPECT_EQ(recorder.halted_in(), GetParam().halted_in);
    ASSERT_EQ(recorder.ends.size(), 1U);
    EXPECT_EQ(recorder.ends[0], report.time);
    if (GetParam().halted_in) {
        EXPECT_LT(report.time, 7'000'000'000);
    } else {
        EXPECT_EQ(report.time, 7'000'000'000);
    }
    EXPECT_EQ(!recorder.levels.empty(), GetParam().pa8_driven);
    EXPECT_EQ(!recorder.bytes.empty(), GetParam().bytes_sent);
    for (const auto& byte : recorder.bytes) {
        EXPECT_EQ(byte.value, 0) << "no turn without a working sensor";
    }
}

OptionCase on(Runner runner, const std::string& what, std::function<void(tools::RunOptions&)> set,
              std::optional<std::string> halted_in, bool pa8_driven, bool bytes_sent) {
    return {(runner == Runner::Sim ? "Sim" : "Board") + what,
            runner,
            std::move(set),
            std::move(halted_in),
            pa8_driven,
            bytes_sent};
}

std::vector<OptionCase> cases() {
    std::vector<OptionCase> rows;
    for (const Runner runner : {Runner::Sim, Runner::Board}) {
        rows.push_back(on(
            runner, "PllNeverLocks", [](tools::RunOptions& o) { o.pll_never_locks = true; },
            "Error_Handler", false, false));
        rows.push_back(on(
            runner, "Pllsai1NeverLocks", [](tools::RunOptions& o) { o.pllsai1_never_locks = true; },
            "Error_Handler", true, false));
        rows.push_back(on(
            runner, "I2cBusStuck", [](tools::RunOptions& o) { o.i2c_bus_stuck = true; },
            std::nullopt, true, true));
        rows.push_back(on(
            runner, "NoSensor", [](tools::RunOptions& o) { o.no_sensor = true; }, std::nullopt,
            true, true));
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerOptions, testing::ValuesIn(cases()), support::RowName());

} // namespace
