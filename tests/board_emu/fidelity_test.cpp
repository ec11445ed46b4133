// The image on the emulated board against the firmware sources on the simulated board: for every
// shipped scenario both give the same bytes and PA8 edges, at times within 0.1 ms, and the
// firmware holds the same rest band at each edge and the same code at each byte.
//
// The image spends about 0.2 ms running its start-up and clock set-up at the 4 MHz reset clock,
// which the simulation, running the sources natively, does not spend. Times are therefore compared
// from each run's first event, the first drive of PA8, which must itself come within 1 ms.
#include "support/recorder.h"
#include "support/row_name.h"
#include "tools/board_run.h"
#include "tools/sim_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double FIRST_DRIVE_NS = 1'000'000.0;
constexpr double SKEW_NS = 100'000.0;

struct ScenarioFile {
    std::string name;
    fs::path path;
};

std::vector<ScenarioFile> scenarios() {
    std::vector<ScenarioFile> files;
    for (const auto& entry : fs::directory_iterator(SCENARIOS_DIR)) {
        if (entry.path().extension() == ".csv") {
            files.push_back({entry.path().stem().string(), entry.path()});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const ScenarioFile& a, const ScenarioFile& b) { return a.name < b.name; });
    return files;
}

class Fidelity : public testing::TestWithParam<ScenarioFile> {
  protected:
    void SetUp() override {
        options_.scenario = GetParam().path;
        options_.duration_s = 24.0;
        tools::SimRun(options_).run({&sim_});
        tools::BoardRun(options_, {.firmware = FIRMWARE_ELF}).run({&emu_});
        ASSERT_FALSE(sim_.levels.empty());
        ASSERT_FALSE(emu_.levels.empty());
    }

    // Time since the run's first drive of PA8.
    static double since_first_drive(const support::Recording& run, trace::Nanoseconds time) {
        return static_cast<double>(time - run.levels.front().time);
    }

    tools::RunOptions options_;
    support::Recorder sim_;
    support::Recorder emu_;
};

TEST_P(Fidelity, SameBytesAndEdgesAsTheSimulation) {
    EXPECT_NEAR(static_cast<double>(emu_.levels.front().time),
                static_cast<double>(sim_.levels.front().time), FIRST_DRIVE_NS);
    ASSERT_EQ(emu_.levels.size(), sim_.levels.size());
    for (size_t n = 0; n < sim_.levels.size(); ++n) {
        EXPECT_EQ(emu_.levels[n].level, sim_.levels[n].level) << "edge " << n;
        EXPECT_NEAR(since_first_drive(emu_, emu_.levels[n].time),
                    since_first_drive(sim_, sim_.levels[n].time), SKEW_NS)
            << "edge " << n;
    }
    ASSERT_GT(sim_.bytes.size(), 100U);
    ASSERT_EQ(emu_.bytes.size(), sim_.bytes.size());
    for (size_t n = 0; n < sim_.bytes.size(); ++n) {
        EXPECT_EQ(emu_.bytes[n].value, sim_.bytes[n].value) << "byte " << n;
        EXPECT_NEAR(since_first_drive(emu_, emu_.bytes[n].time),
                    since_first_drive(sim_, sim_.bytes[n].time), SKEW_NS)
            << "byte " << n;
    }
    EXPECT_EQ(emu_.halts.size(), sim_.halts.size());
}

// What the probe reads from the image's memory must be what the sources hold on the simulation:
// the same rest band at each edge and the same code at each byte. The rates are not compared:
// the image samples the sensor about 0.2 ms later, which on a steep turn is a different rate.
TEST_P(Fidelity, SameRestBandAndCodeAsTheSimulation) {
    ASSERT_EQ(emu_.bands.size(), sim_.bands.size());
    for (size_t n = 0; n < sim_.bands.size(); ++n) {
        EXPECT_EQ(emu_.bands[n].band, sim_.bands[n].band) << "edge " << n;
    }
    ASSERT_EQ(emu_.states.size(), sim_.states.size());
    for (size_t n = 0; n < sim_.states.size(); ++n) {
        EXPECT_EQ(emu_.states[n].vars.BV, sim_.states[n].vars.BV) << "byte " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Fidelity, testing::ValuesIn(scenarios()), support::RowName());

// A zero-mean +-100 deg/s vibration about z at 2 kHz for 3 s after calibration. On an ideal part
// each read of the control loop (38 ms, a whole number of the vibration's periods) lands at the
// same phase, so both runners read a steady rate, each its own (their reads are 0.2 ms apart),
// and send a command. The part's own filter (256 Hz) and its own oscillator (here 1 % slow, so
// that the reads beat against the vibration) make it read a small rate that averages out: both
// runners stay neutral, byte for byte alike.
struct Vibration {
    std::vector<uint8_t> sim;
    std::vector<uint8_t> emu;
};

Vibration vibration_bytes(const std::string& header) {
    const fs::path file = fs::temp_directory_path() / ("vibration_" + std::to_string(::getpid()) +
                                                       std::to_string(header.size()) + ".csv");
    {
        std::ofstream out(file);
        out << header << "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n6,0,0,0\n";
        constexpr int ROWS_PER_PERIOD = 16;
        constexpr double HZ = 2000.0;
        for (int n = 1; n <= 3 * static_cast<int>(HZ) * ROWS_PER_PERIOD; ++n) {
            out << 6.0 + n / (HZ * ROWS_PER_PERIOD) << ",0,0,"
                << 100.0 * std::sin(2.0 * 3.14159265358979323846 * n / ROWS_PER_PERIOD) << "\n";
        }
    }
    tools::RunOptions options;
    options.scenario = file;
    options.duration_s = 11.0;
    support::Recorder sim;
    support::Recorder emu;
    tools::SimRun(options).run({&sim});
    tools::BoardRun(options, {.firmware = FIRMWARE_ELF}).run({&emu});
    fs::remove(file);
    Vibration bytes;
    for (const auto& b : sim.bytes) {
        bytes.sim.push_back(b.value);
    }
    for (const auto& b : emu.bytes) {
        bytes.emu.push_back(b.value);
    }
    return bytes;
}

bool all_neutral(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

TEST(FidelityUnderVibration, ThePartsFilterAndClockKeepBothRunnersNeutral) {
    const Vibration ideal = vibration_bytes("");
    EXPECT_FALSE(all_neutral(ideal.sim) && all_neutral(ideal.emu)) << "the ideal part aliases";
    const Vibration part = vibration_bytes("# sensor: filter = 1\n# sensor: clock_error = 0.01\n");
    ASSERT_GT(part.sim.size(), 100U);
    EXPECT_TRUE(all_neutral(part.sim));
    EXPECT_EQ(part.emu, part.sim);
}

} // namespace
