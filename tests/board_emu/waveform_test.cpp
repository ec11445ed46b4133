// Both tools' waveforms, opened in GTKWave with the shipped view, and read by sigrok's I2C
// decoder as a logic analyser would show them: the
// sensor's identity read, its four configuration writes and the first sample read, condition by
// condition. A repeated start or a stop whose set-up edges fall on one instant decodes as a
// plain start, or not at all, and turns the reads into writes.
#include "support/row_name.h"
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* name;
    std::string command;
};

std::string register_write(const std::string& reg, const std::string& value) {
    return "Start\nWrite\nAddress write: 68\nACK\nData write: " + reg +
           "\nACK\nData write: " + value + "\nACK\nStop\n";
}

// The first 50 ms of a run: the identity read (one byte, not acknowledged by the master), the
// configuration, and a six-byte read, the last byte not acknowledged.
const std::string EXPECTED_BUS =
    "Start\nWrite\nAddress write: 68\nACK\nData write: 75\nACK\n"
    "Start repeat\nRead\nAddress read: 68\nACK\nData read: 68\nNACK\nStop\n" +
    register_write("6B", "00") + register_write("19", "07") + register_write("1C", "00") +
    register_write("1B", "00") +
    "Start\nWrite\nAddress write: 68\nACK\nData write: 43\nACK\n"
    "Start repeat\nRead\nAddress read: 68\nACK\n"
    "Data read: 00\nACK\nData read: 00\nACK\nData read: 00\nACK\n"
    "Data read: 00\nACK\nData read: 00\nACK\nData read: 00\nNACK\nStop\n";

class Waveform : public testing::TestWithParam<Tool> {
  protected:
    // The tool's waveform of its first `seconds`.
    fs::path waveform(const char* seconds) {
        fs::path vcd = dir_ / "run.vcd";
        EXPECT_EQ(support::run_tool(GetParam().command + " --duration " + seconds + " --vcd " +
                                        vcd.string(),
                                    dir_)
                      .status,
                  0);
        return vcd;
    }
    // The same, as sigrok-cli reads it with `decoder`.
    support::ToolResult decoded(const char* seconds, const std::string& decoder) {
        return support::run_tool(std::string(SIGROK_CLI) + " -i " + waveform(seconds).string() +
                                     " -I vcd " + decoder,
                                 dir_);
    }

    support::Scratch scratch_{"waveform"};
    const fs::path& dir_ = scratch_.dir();
};

TEST_P(Waveform, I2cDecodesToEveryConditionOfTheSensorsTransfers) {
    const support::ToolResult bus = decoded(
        "0.05", "-P i2c:scl=I2C1_SCL:sda=I2C1_SDA -A i2c=start:repeat-start:stop:ack:"
                "nack:address-read:address-write:data-read:data-write | sed 's/^i2c-1: //'");
    ASSERT_EQ(bus.status, 0) << bus.err;
    EXPECT_EQ(bus.out, EXPECTED_BUS);
}

// SCL as sigrok's timing decoder measures it between its edges, within the bytes of the first
// transfers: low for SCLL and high for SCLH of TIMINGR 0x10909CEC at 80 MHz (5.925 and 3.925 us,
// each with 75 ns of synchronisation), 10 us a period.
TEST_P(Waveform, SclIsLowAndHighAsTimingrSays) {
    const support::ToolResult widths = decoded(
        "0.02", "-P timing:data=I2C1_SCL -A timing=time | sort | uniq -c | sort -rn | head -2");
    ASSERT_EQ(widths.status, 0) << widths.err;
    EXPECT_NE(widths.out.find("timing-1: 6.000 μs"), std::string::npos) << widths.out;
    EXPECT_NE(widths.out.find("timing-1: 4.000 μs"), std::string::npos) << widths.out;
}

// GTKWave, on a virtual display, opens the waveform with the shipped view: every signal it names
// is found, in its order.
TEST_P(Waveform, OpensInGtkWaveWithTheShippedView) {
    const fs::path vcd = waveform("1");
    const fs::path script = dir_ / "shown.tcl";
    std::ofstream(script) << "puts \"shown: [gtkwave::getDisplayedSignals]\"\n"
                             "gtkwave::/File/Quit\n";
    const support::ToolResult shown =
        // A display number of this process's own to start from, so that two tests at once do
        // not race for one.
        support::run_tool(std::string(XVFB_RUN) + " -a -n " +
                              std::to_string(100 + getpid() % 1000) + " " + GTKWAVE + " -S " +
                              script.string() + " " + vcd.string() + " " + GTKWAVE_VIEW,
                          dir_);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("shown: board.USART2_TX board.PA8 board.I2C1_SCL board.I2C1_SDA "
                             "firmware.gz firmware.gy firmware.movFB firmware.movLR firmware.BV"),
              std::string::npos)
        << shown.out << shown.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, Waveform,
                         testing::Values(Tool{"MotionSim", MOTION_SIM},
                                         Tool{"BoardEmu",
                                              std::string(BOARD_EMU) + " " + FIRMWARE_ELF}),
                         support::RowName());

} // namespace
