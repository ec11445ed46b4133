// Lockstep: a paced run shows the same events as a run at full speed, byte for byte in its event
// log and event for event on the I2C bus, at any pace and whatever the host's load; and through
// both tools, paced on the real clock, the same event log as unpaced.
#include "live_process.h"
#include "support/recorder.h"
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools/board_run.h"
#include "tools/pacer.h"
#include "tools/sim_run.h"
#include "trace/event_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;

// A wall clock in virtual time that a seeded host load pushes ahead now and then, by up to
// half a second, so that the run is sometimes early, sometimes behind.
class LoadedClock final : public tools::WallClock {
  public:
    explicit LoadedClock(unsigned seed) : random_(seed) {}
    trace::Nanoseconds now() override {
        if (std::uniform_int_distribution<int>(0, 999)(random_) == 0) {
            wall_ += std::uniform_int_distribution<trace::Nanoseconds>(0, 500 * MS)(random_);
        }
        return wall_;
    }
    void sleep_until(trace::Nanoseconds time) override {
        ++sleeps;
        wall_ = std::max(wall_, time);
    }

    unsigned sleeps = 0;

  private:
    std::minstd_rand random_;
    trace::Nanoseconds wall_ = 0;
};

enum class Runner { Sim, Board };

struct RunnerRow {
    const char* name;
    Runner runner;
};

struct PaceRow {
    const char* name;
    double factor; // 0: not paced
    unsigned seed;
};

struct Shown {
    std::string log;
    support::Recording recording;
};

Shown run(Runner runner, tools::Pacer* pacer) {
    tools::RunOptions options;
    options.duration_s = 7.0;
    std::ostringstream text;
    trace::EventLog log(text);
    support::Recorder recorder;
    if (runner == Runner::Sim) {
        tools::SimRun sim_run(options);
        if (pacer != nullptr) {
            sim_run.pace_with(*pacer);
        }
        sim_run.run({&log, &recorder});
    } else {
        tools::BoardRun board_run(options, {.firmware = FIRMWARE_ELF});
        if (pacer != nullptr) {
            board_run.pace_with(*pacer);
        }
        board_run.run({&log, &recorder});
    }
    return {text.str(), recorder};
}

class Lockstep : public testing::TestWithParam<std::tuple<RunnerRow, PaceRow>> {};

TEST_P(Lockstep, PacedRunShowsTheSameEvents) {
    const auto& [runner, pace] = GetParam();
    const Shown unpaced = run(runner.runner, nullptr);
    LoadedClock clock(pace.seed);
    std::vector<std::string> warnings;
    tools::Pacer pacer(clock, pace.factor,
                       [&](const std::string& text) { warnings.push_back(text); });
    const Shown paced = run(runner.runner, &pacer);

    EXPECT_GT(clock.sleeps, 0U) << "never waited: not paced";
    EXPECT_LE(warnings.size(), 1U);
    EXPECT_EQ(paced.log, unpaced.log);
    EXPECT_EQ(paced.recording.bus, unpaced.recording.bus);
    EXPECT_EQ(paced.recording.ends, unpaced.recording.ends);
    EXPECT_FALSE(unpaced.recording.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Lockstep,
                         testing::Combine(testing::Values(RunnerRow{"Sim", Runner::Sim},
                                                          RunnerRow{"Board", Runner::Board}),
                                          testing::Values(PaceRow{"HalfSpeed", 0.5, 1},
                                                          PaceRow{"RealTime", 1.0, 2},
                                                          PaceRow{"TenTimes", 10.0, 3})),
                         support::RowName());

class PacedTool : public testing::TestWithParam<live_test::Tool> {};

// On the real clock at twenty times real time: six seconds of run in about a third of a second.
TEST_P(PacedTool, WritesTheSameLogAsUnpaced) {
    const live_test::Scratch scratch;
    const std::string run = GetParam().command + " --duration 6 --log ";
    const auto unpaced =
        support::run_tool(run + scratch.file("unpaced.csv").string(), scratch.file(""));
    ASSERT_EQ(unpaced.status, 0) << unpaced.err;
    const auto paced = support::run_tool(
        run + scratch.file("paced.csv").string() + " --realtime 20", scratch.file(""));
    ASSERT_EQ(paced.status, 0) << paced.err;
    EXPECT_EQ(support::read_text(scratch.file("paced.csv")),
              support::read_text(scratch.file("unpaced.csv")));
}

// At a thousandth of real time a millisecond of run takes a second: SIGINT ends the run at once,
// with the status that says so, however long its events would still wait.
TEST_P(PacedTool, EndsOnSigintWithoutWaiting) {
    const live_test::Scratch scratch;
    live_test::LiveProcess tool(GetParam().command + " --realtime 0.001 --serial tcp:0 --log " +
                                    scratch.file("log.csv").string(),
                                scratch);
    ASSERT_FALSE(tool.after("serial line on ").empty()) << tool.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // into the run, most often
    tool.signal(SIGINT);
    EXPECT_EQ(tool.wait(), 128 + SIGINT) << tool.err();
    EXPECT_NE(support::read_text(scratch.file("stdout")).find("interrupted by SIGINT"),
              std::string::npos);
}

// A log on a pipe streams as the paced run goes: the first byte's row, at 5.06 s (1 s of wall time
// at five times real time), reaches the reader while the 20 s run goes on, not at its end.
TEST_P(PacedTool, StreamsALogOnAPipeAsTheRunGoes) {
    const live_test::Scratch scratch;
    live_test::LiveProcess tool(
        GetParam().command + " --realtime 5 --duration 20 --log /dev/stderr", scratch);
    EXPECT_EQ(tool.after(",tx,"), "0") << tool.err(); // MOV_NEUTRAL
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 128 + SIGTERM) << "the row came only once the run had ended";
}

INSTANTIATE_TEST_SUITE_P(Tools, PacedTool, testing::ValuesIn(live_test::tools()),
                         support::RowName());

} // namespace
