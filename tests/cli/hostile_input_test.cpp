// Hostile input and outputs that cannot be written, as a careful tester tries them on both
// tools: each ends with its status and at most one printable line on stderr, never with an
// abort, a hang, a raw byte on the terminal or a lost earlier result.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

namespace cli_test {
namespace {

struct Hostile {
    const char* name;
    // The shell command for a tool's command, in a scratch folder.
    std::function<std::string(const std::string& tool, const Scratch& scratch)> command;
    int status;
    const char* message_part; // nullptr: stderr is not where the test can read it
};

// The tool run by a shell of its own, so that its own redirections hold.
std::string in_shell(const std::string& command) {
    return "sh -c '" + command + "'";
}

const std::string EARLIER = "an earlier result\n";

class HostileInput : public testing::TestWithParam<std::tuple<Tool, Hostile>> {};

TEST_P(HostileInput, EndsWithItsStatusAndOneClearLine) {
    const auto& [tool, row] = GetParam();
    const Scratch scratch;
    std::ofstream(scratch.file("earlier.csv")) << EARLIER;
    std::ofstream(scratch.file("binary.csv")) << std::string("\x1b[2J\0\x01\xff,1,2\n", 10);
    std::filesystem::copy_file(SCENARIO, scratch.file("scenario.csv"));
    const auto result = support::run_tool(row.command(tool.command, scratch), scratch.dir());
    EXPECT_EQ(result.status, row.status) << result.err;
    if (row.message_part != nullptr) {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find(row.message_part), std::string::npos) << result.err;
        EXPECT_TRUE(std::all_of(result.err.begin(), result.err.end(),
                                [](char ch) { return ch == '\n' || (ch >= 0x20 && ch < 0x7F); }))
            << "a raw byte reached the terminal: " << result.err;
    }
    EXPECT_EQ(support::read_text(scratch.file("earlier.csv")), EARLIER) << "an earlier result lost";
    EXPECT_EQ(support::read_text(scratch.file("scenario.csv")), support::read_text(SCENARIO));
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "a temporary file was left: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    testing::Combine(testing::ValuesIn(tools()),
                     testing::Values(
                         Hostile{"StderrFull",
                                 [](const std::string& program, const Scratch&) {
                                     return in_shell(program + " --bogus 2>/dev/full");
                                 },
                                 2, nullptr},
                         Hostile{"StderrClosed",
                                 [](const std::string& program, const Scratch&) {
                                     return in_shell(program + " --bogus 2>&-");
                                 },
                                 2, nullptr},
                         Hostile{"SummaryOnAFullDevice",
                                 [](const std::string& program, const Scratch&) {
                                     return in_shell(program + " --duration 0.01 >/dev/full");
                                 },
                                 1, "cannot write standard output: No space left on device"},
                         Hostile{
                             "WaveformIntoAPipeWhoseReaderLeaves",
                             [](const std::string& program, const Scratch&) {
                                 return "bash -c '" + program +
                                        " --duration 10 --vcd /dev/stdout | head -c 1 >/dev/null; "
                                        "exit ${PIPESTATUS[0]}'";
                             },
                             1, "Broken pipe"},
                         Hostile{"LogAndVcdBothOnStandardOutput",
                                 [](const std::string& program, const Scratch&) {
                                     return program + " --log - --vcd -";
                                 },
                                 2, "--log and --vcd name one file"},
                         Hostile{"LogOnAFullDevice",
                                 [](const std::string& program, const Scratch&) {
                                     return program + " --duration 0.01 --log /dev/full";
                                 },
                                 1, "cannot write /dev/full: No space left on device"},
                         Hostile{"VcdOnAFullDevice",
                                 [](const std::string& program, const Scratch&) {
                                     return program + " --duration 0.01 --vcd /dev/full";
                                 },
                                 1, "cannot write /dev/full: No space left on device"},
                         Hostile{"FailedRunKeepsTheEarlierLog",
                                 [](const std::string& program, const Scratch& s) {
                                     return program + " --duration 0.01 --log " +
                                            s.file("earlier.csv").string() + " --vcd /dev/full";
                                 },
                                 1, "cannot write /dev/full"},
                         Hostile{"LogInAMissingFolder",
                                 [](const std::string& program, const Scratch& s) {
                                     return program + " --duration 0.01 --log " +
                                            s.file("no/such/log.csv").string();
                                 },
                                 1, "No such file or directory"},
                         Hostile{"LogOverTheScenario",
                                 [](const std::string& program, const Scratch& s) {
                                     return program + " " + s.file("scenario.csv").string() +
                                            " --log " + s.file("scenario.csv").string();
                                 },
                                 2, "would overwrite an input"},
                         // The files a run reads besides its scenario: its sensor's profile and its
                         // expectations (copies, so that a failure harms only them).
                         Hostile{"LogOverTheSensorProfile",
                                 [](const std::string& program, const Scratch& s) {
                                     const std::string profile = s.file("p.profile").string();
                                     return in_shell("cp " + std::string(SCENARIOS_DIR) +
                                                     "/typical_part.profile " + profile +
                                                     " && exec " + program + " --sensor-profile " +
                                                     profile + " --log " + profile);
                                 },
                                 2, "p.profile would overwrite an input"},
                         Hostile{"JunitOverTheExpectations",
                                 [](const std::string& program, const Scratch& s) {
                                     const std::string expect = s.file("run.expect").string();
                                     return in_shell("echo no halt > " + expect + " && exec " +
                                                     program + " --expect " + expect + " --junit " +
                                                     expect);
                                 },
                                 2, "run.expect would overwrite an input"},
                         Hostile{"LogOnTheScenarioFifo",
                                 [](const std::string& program, const Scratch& s) {
                                     const std::string fifo = s.file("f").string();
                                     return in_shell("mkfifo " + fifo + " && exec " + program +
                                                     " " + fifo + " --log " + fifo);
                                 },
                                 2, "f would overwrite an input"},
                         Hostile{"LogAndVcdOnOneFile",
                                 [](const std::string& program, const Scratch& s) {
                                     return program + " --log " + s.file("out").string() +
                                            " --vcd " + s.file("out").string();
                                 },
                                 2, "--log and --vcd name one file"},
                         Hostile{"EndlessDeviceAsScenario",
                                 [](const std::string& program, const Scratch&) {
                                     return program + " /dev/zero";
                                 },
                                 2, "line longer than 4096 bytes"},
                         Hostile{"BinaryScenario",
                                 [](const std::string& program, const Scratch& s) {
                                     return program + " " + s.file("binary.csv").string();
                                 },
                                 2, "bad header '\\x1B[2J\\x00\\x01\\xFF,1,'"},
                         // A file that opens but cannot be read (EIO) is bad input, not a fault.
                         Hostile{"UnreadableScenario",
                                 [](const std::string& program, const Scratch&) {
                                     return program + " /proc/self/mem";
                                 },
                                 2, "/proc/self/mem: cannot read: Input/output error"})),
    support::RowName());

class SharedOutputs : public testing::TestWithParam<Tool> {};

// Two runs writing the same log at once leave one of them whole, never a mix of both: a normal
// run and one that halts early write different rows from the second on.
TEST_P(SharedOutputs, TwoRunsOnOneLogLeaveOneWhole) {
    const Scratch scratch;
    const std::string log = scratch.file("log.csv").string();
    const std::string tool = GetParam().command + " --duration 5.3";
    const auto alone = [&](const std::string& args, const char* copy) {
        EXPECT_EQ(support::run_tool(tool + args + " --log " + log, scratch.dir()).status, 0);
        std::filesystem::rename(log, scratch.file(copy));
        return support::read_text(scratch.file(copy));
    };
    const std::string normal = alone("", "normal.csv");
    const std::string halted = alone(" --pllsai1-never-locks", "halted.csv");
    ASSERT_NE(normal, halted);
    const auto both = support::run_tool("sh -c '" + tool + " --log " + log + " & " + tool +
                                            " --pllsai1-never-locks --log " + log + "; wait'",
                                        scratch.dir());
    EXPECT_EQ(both.status, 0) << both.err;
    const std::string left = support::read_text(log);
    EXPECT_TRUE(left == normal || left == halted) << "a mix of both runs:\n" << left.substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(Tools, SharedOutputs, testing::ValuesIn(tools()), support::RowName());

// The image given as an output of its own run would be overwritten by the waveform.
TEST(BoardEmuOutputs, AreRefusedOverTheImage) {
    const Scratch scratch;
    const auto result = support::run_tool(
        std::string(BOARD_EMU) + " " + FIRMWARE_ELF + " --vcd " + FIRMWARE_ELF, scratch.dir());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("would overwrite an input"), std::string::npos) << result.err;
}

// An image without symbols still runs; the tool says, once for each, which of the firmware's
// globals it cannot show, and the summary names them, instead of showing a rest band of 0..0
// as if it had been learnt.
TEST(BoardEmuOutputs, StrippedImageSaysWhatItCannotShow) {
    const Scratch scratch;
    const std::string stripped = scratch.file("stripped.elf").string();
    ASSERT_EQ(support::run_tool(std::string(ARM_STRIP) + " -o " + stripped + " " + FIRMWARE_ELF,
                                scratch.dir())
                  .status,
              0);
    const auto result =
        support::run_tool(std::string(BOARD_EMU) + " " + stripped + " --duration 6", scratch.dir());
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* global : {"min_zval", "max_yval", "movFB", "BV"}) {
        EXPECT_NE(result.err.find(std::string("no global ") + global), std::string::npos)
            << result.err;
    }
    EXPECT_NE(result.out.find("the firmware has no min_zval, max_zval, min_yval, max_yval"),
              std::string::npos)
        << result.out;
}

} // namespace
} // namespace cli_test
