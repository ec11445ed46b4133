// motion-monitor on board-emu's pseudo-terminal, the built-in scenario paced ten times as fast as
// real time and the monitor told that pace, as the run says to: what the monitor measures is
// what the run's event log says of the same bytes, the board's 38 ms periods among them.
#include "live_process.h"
#include "support/tool_run.h"
#include "tools/command_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace live_test {
namespace {

// The tx rows of an event log: time in ns and byte.
std::vector<std::pair<int64_t, uint8_t>> tx_rows(const std::string& log) {
    std::vector<std::pair<int64_t, uint8_t>> rows;
    std::istringstream in(log);
    for (std::string row; std::getline(in, row);) {
        const auto signal = row.find(",tx,");
        if (signal != std::string::npos) {
            rows.emplace_back(std::stoll(row.substr(0, signal)),
                              static_cast<uint8_t>(std::stoi(row.substr(signal + 4))));
        }
    }
    return rows;
}

double number_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in\n" << text;
    return at == std::string::npos ? std::numeric_limits<double>::quiet_NaN()
                                   : std::stod(text.substr(at + label.size()));
}

TEST(MonitorOnBoardEmu, StatisticsOfAPacedRunAreWhatItsLogSays) {
    const Scratch board_files("monitor_on_board");
    const Scratch monitor_files("monitor_on_board");
    LiveProcess board(std::string(BOARD_EMU) + " " + FIRMWARE_ELF +
                          " --realtime 10 --serial pty --log " +
                          board_files.file("run.csv").string(),
                      board_files);
    const std::string line = board.after("serial line on ");
    ASSERT_FALSE(line.empty()) << board.err();
    ASSERT_FALSE(board.after("motion-monitor --pace 10 takes its times back").empty())
        << board.err();
    LiveProcess monitor(std::string(MOTION_MONITOR) + " " + line + " --pace 10", monitor_files);
    ASSERT_FALSE(monitor.after("listening on").empty()) << monitor.err();
    ASSERT_EQ(board.wait(), 0) << board.err();
    ASSERT_EQ(monitor.wait(), 0) << monitor.err();

    const auto rows = tx_rows(support::read_text(board_files.file("run.csv")));
    ASSERT_GT(rows.size(), 300U);
    const std::string out = support::read_text(monitor_files.file("stdout"));
    // Every byte arrived, and the codes' shares are the log's.
    EXPECT_EQ(number_after(out, "bytes         "), static_cast<double>(rows.size())) << out;
    std::array<int, 5> counts{};
    for (const auto& [time, byte] : rows) {
        ++counts.at(byte);
    }
    const std::string shares = out.substr(std::min(out.find("\ncodes "), out.size()));
    for (size_t code = 0; code < counts.size(); ++code) {
        const std::string_view name = tools::command_name(static_cast<uint8_t>(code));
        EXPECT_NEAR(number_after(shares, std::string(name) + "  "),
                    100.0 * counts.at(code) / static_cast<double>(rows.size()), 0.051)
            << name;
    }
    // The timing is the run's only while the run kept pace: on a host too busy to run it at ten
    // times real time it falls behind, says so, and catches up in bursts.
    if (board.err().find("behind real time") != std::string::npos) {
        GTEST_SKIP() << "the run fell behind real time, so its wall-clock timing is not the log's: "
                     << board.err();
    }
    // The period: the log's mean, taken back from the wall clock to the board's. Its ends are
    // taken when the monitor reads, so they carry a scheduling delay each; a tenth of the period
    // allows for up to 150 ms of them, more than a run that says nothing of falling behind can
    // lag, and still tells the pace given from any other.
    constexpr double TOLERANCE = 0.1;
    const double log_mean_ms = static_cast<double>(rows.back().first - rows.front().first) / 1e6 /
                               static_cast<double>(rows.size() - 1);
    EXPECT_NEAR(number_after(out, "period        mean "), log_mean_ms, TOLERANCE * log_mean_ms)
        << out;
    EXPECT_NEAR(number_after(out, " s, "), 1e3 / log_mean_ms, TOLERANCE * 1e3 / log_mean_ms);
}

} // namespace
} // namespace live_test
