// The image on the emulated board against the firmware sources on the simulated board: for every
// shipped scenario both give the same bytes and PA8 edges, at times within 0.1 ms.
//
// The image spends about 0.2 ms running its start-up and clock set-up at the 4 MHz reset clock,
// which the simulation, running the sources natively, does not spend. Times are therefore compared
// from each run's first event, the first drive of PA8, which must itself come within 1 ms.
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Row {
    long long time_ns;
    std::string signal;
    std::string value;
};

std::vector<Row> read_log(const fs::path& path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Row row;
        std::string time;
        std::getline(fields, time, ',');
        std::getline(fields, row.signal, ',');
        std::getline(fields, row.value);
        row.time_ns = std::stoll(time);
        rows.push_back(row);
    }
    return rows;
}

// Runs a tool; true when it exits 0.
bool run(const std::string& command, const fs::path& dir) {
    return support::run_tool(command, dir).status == 0;
}

std::vector<fs::path> scenarios() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(SCENARIOS_DIR)) {
        if (entry.path().extension() == ".csv") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Fidelity : public testing::TestWithParam<fs::path> {};

TEST_P(Fidelity, SameBytesAndEdgesAsTheSimulation) {
    const fs::path dir = fs::path(testing::TempDir()) / ("fidelity_" + GetParam().stem().string());
    fs::create_directories(dir);
    const std::string scenario = GetParam().string() + " --duration 24";
    ASSERT_TRUE(run(
        std::string(MOTION_SIM) + " " + scenario + " --log " + (dir / "sim.csv").string(), dir));
    ASSERT_TRUE(run(std::string(BOARD_EMU) + " " + FIRMWARE_ELF + " " + scenario + " --log " +
                        (dir / "emu.csv").string(),
                    dir));
    const auto sim = read_log(dir / "sim.csv");
    const auto emu = read_log(dir / "emu.csv");
    ASSERT_GT(sim.size(), 100U);
    ASSERT_EQ(sim.size(), emu.size());
    EXPECT_EQ(sim[0].signal, "pa8");
    EXPECT_NEAR(static_cast<double>(emu[0].time_ns), static_cast<double>(sim[0].time_ns),
                1'000'000.0);
    for (std::size_t n = 0; n < sim.size(); ++n) {
        EXPECT_EQ(emu[n].signal, sim[n].signal) << "row " << n;
        EXPECT_EQ(emu[n].value, sim[n].value) << "row " << n;
        EXPECT_NEAR(static_cast<double>(emu[n].time_ns - emu[0].time_ns),
                    static_cast<double>(sim[n].time_ns - sim[0].time_ns), 100'000.0)
            << "row " << n << " (" << sim[n].signal << ")";
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Fidelity, testing::ValuesIn(scenarios()),
                         [](const auto& param_info) { return param_info.param.stem().string(); });

} // namespace
