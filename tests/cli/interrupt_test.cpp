// SIGINT, SIGTERM, SIGHUP (the terminal closed), SIGUSR1 or SIGALRM in the middle of a long run:
// the run ends where it has got to, with a summary that says so, a log of whole rows, a waveform
// with its closing time that sigrok reads, and the status 128 + the signal's number.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace cli_test {
namespace {

struct Interrupt {
    const char* name;
    int signal;
};

// Starts `command` through the shell, with its output in files of the scratch folder.
pid_t start(const std::string& command, const Scratch& scratch) {
    const std::string line = "exec " + command + " >" + scratch.file("stdout").string() + " 2>" +
                             scratch.file("stderr").string();
    std::vector<char> shell_line(line.begin(), line.end());
    shell_line.push_back('\0');
    std::string sh = "sh";
    std::string dash_c = "-c";
    std::vector<char*> argv{sh.data(), dash_c.data(), shell_line.data(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Waits until the run has opened its outputs (its temporary log exists), so that its handlers
// are in place, then a little more so that the run is under way.
void wait_until_running(const Scratch& scratch) {
    for (int tries = 0; tries < 2000; ++tries) {
        for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
            if (entry.path().filename().string().starts_with(".log.csv.")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the run never opened its log";
}

int status_of(pid_t pid) {
    int raw = 0;
    EXPECT_EQ(waitpid(pid, &raw, 0), pid);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
}

std::string last_line(const std::string& text) {
    const auto end = text.find_last_not_of('\n');
    return end == std::string::npos ? "" : text.substr(text.rfind('\n', end) + 1, end);
}

class Interrupted : public testing::TestWithParam<std::tuple<Tool, Interrupt>> {};

// Only the emulator writes a waveform here: the simulation runs so fast that it would write
// hundreds of megabytes before the signal lands.
TEST_P(Interrupted, EndsTheRunWithCompleteOutputs) {
    const auto& [tool, interrupt] = GetParam();
    const Scratch scratch;
    const bool board = std::string(tool.name) == "BoardEmu";
    std::string command =
        tool.command + " --duration 1e6 --log " + scratch.file("log.csv").string();
    if (board) {
        // Without its shortcuts the emulator runs a few emulated seconds a second, so that the
        // waveform sigrok reads whole stays small.
        command += " --no-idle-skipping --vcd " + scratch.file("run.vcd").string();
    }
    const pid_t pid = start(command, scratch);
    wait_until_running(scratch);
    ASSERT_EQ(kill(pid, interrupt.signal), 0);
    EXPECT_EQ(status_of(pid), 128 + interrupt.signal) << support::read_text(scratch.file("stderr"));

    const std::string summary = support::read_text(scratch.file("stdout"));
    EXPECT_NE(summary.find(std::string(" s  end of run, interrupted by ") + interrupt.name +
                           "\nsensor: "),
              std::string::npos)
        << summary;
    const std::string log = support::read_text(scratch.file("log.csv"));
    EXPECT_TRUE(log.starts_with("time_ns,signal,value\n")) << log.substr(0, 100);
    EXPECT_TRUE(log.ends_with("\n")) << "a row cut short";
    if (board) {
        const std::string vcd = support::read_text(scratch.file("run.vcd"));
        EXPECT_EQ(last_line(vcd).front(), '#') << "no closing time";
        const auto decoded =
            support::run_tool(std::string(SIGROK_CLI) + " -i " + scratch.file("run.vcd").string() +
                                  " -I vcd -P uart:baudrate=9600:tx=USART2_TX -A uart=tx-data",
                              scratch.dir());
        EXPECT_EQ(decoded.status, 0) << decoded.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         testing::Combine(testing::ValuesIn(tools()),
                                          testing::Values(Interrupt{"SIGINT", SIGINT},
                                                          Interrupt{"SIGTERM", SIGTERM},
                                                          Interrupt{"SIGHUP", SIGHUP})),
                         support::RowName());

// The other signals whose default would end the tool half written, on the simulation alone (the
// handlers are the tools' common code).
INSTANTIATE_TEST_SUITE_P(OtherSignals, Interrupted,
                         testing::Combine(testing::Values(tools().front()),
                                          testing::Values(Interrupt{"SIGUSR1", SIGUSR1},
                                                          Interrupt{"SIGUSR2", SIGUSR2},
                                                          Interrupt{"SIGALRM", SIGALRM})),
                         support::RowName());

// An output FIFO that no one reads yet: a signal while it waits ends the tool, named.
TEST_P(Interrupted, EndsTheWaitForAnOutputFifosReader) {
    const auto& [tool, interrupt] = GetParam();
    const Scratch scratch;
    const std::string fifo = scratch.file("log.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = start(tool.command + " --duration 1 --log " + fifo, scratch);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, interrupt.signal), 0);
    EXPECT_EQ(status_of(pid), 128 + interrupt.signal);
    EXPECT_NE(support::read_text(scratch.file("stderr"))
                  .find(std::string(interrupt.name) + " while " + fifo + " waited for a reader"),
              std::string::npos)
        << support::read_text(scratch.file("stderr"));
}

struct Waiting {
    const char* name;
    std::size_t tool;  // in tools()
    const char* waits; // the options under which the run waits for a client
};

class InterruptedWaiting : public testing::TestWithParam<Waiting> {};

// A signal while the run waits for its first client (a debugger, a page) ends it there, at 0 s,
// with no step run.
TEST_P(InterruptedWaiting, EndsTheRunWhereItStood) {
    const Scratch scratch;
    const pid_t pid = start(tools().at(GetParam().tool).command + " --log " +
                                scratch.file("log.csv").string() + " " + GetParam().waits,
                            scratch);
    wait_until_running(scratch);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(status_of(pid), 128 + SIGTERM) << support::read_text(scratch.file("stderr"));
    const std::string summary = support::read_text(scratch.file("stdout"));
    EXPECT_NE(summary.find("0.000000 s  end of run, interrupted by SIGTERM"), std::string::npos)
        << summary;
    EXPECT_EQ(support::read_text(scratch.file("log.csv")), "time_ns,signal,value\n");
}

INSTANTIATE_TEST_SUITE_P(Clients, InterruptedWaiting,
                         testing::Values(Waiting{"DebuggerBoardEmu", 1, "--duration 10 --gdb 0"},
                                         Waiting{"PageMotionSim", 0, "--serve 0"},
                                         Waiting{"PageBoardEmu", 1, "--serve 0"}),
                         support::RowName());

} // namespace
} // namespace cli_test
