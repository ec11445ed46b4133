// motion-monitor as a person runs it on a board's line: a real pseudo-terminal set to 9600 raw,
// and a loopback connection, with bytes written at chosen short gaps. Wall time only orders the
// bytes here; the figures the monitor prints are checked against the times of its own log.
#include "support/row_name.h"
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A scratch folder of each test's own, so that tests running at once never share files.
class Scratch : public testing::Test {
  protected:
    support::Scratch scratch_{"motion_monitor"};
    const fs::path& dir_ = scratch_.dir();
};

class MonitorTool : public Scratch {
  protected:
    // Starts the monitor on `device`, logging, its lines into `out` (a file of the scratch
    // folder unless given), and waits until it says `marker`.
    void start(const std::string& device, const std::string& out = {},
               const std::string& marker = "listening on") {
        const std::string line = std::string("exec ") + MOTION_MONITOR + " " + device + " --log " +
                                 file("log.csv") + " >" + (out.empty() ? file("stdout") : out) +
                                 " 2>" + file("stderr");
        std::vector<char> shell_line(line.begin(), line.end());
        shell_line.push_back('\0');
        std::string sh = "sh";
        std::string dash_c = "-c";
        std::vector<char*> argv{sh.data(), dash_c.data(), shell_line.data(), nullptr};
        ASSERT_EQ(posix_spawnp(&pid_, "sh", nullptr, nullptr, argv.data(), environ), 0);
        for (int tries = 0; tries < 2000; ++tries) {
            if (support::read_text(file("stderr")).find(marker) != std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        FAIL() << "the monitor never said " << marker << ": " << support::read_text(file("stderr"));
    }

    [[nodiscard]] int wait() const {
        int raw = 0;
        EXPECT_EQ(waitpid(pid_, &raw, 0), pid_);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    }

    [[nodiscard]] std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // The log's tx rows: time and byte.
    [[nodiscard]] std::vector<std::pair<double, int>> logged() const {
        std::vector<std::pair<double, int>> rows;
        std::istringstream in(support::read_text(file("log.csv")));
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "time_ns,signal,value");
        while (std::getline(in, line)) {
            const auto comma = line.find(",tx,");
            EXPECT_NE(comma, std::string::npos) << line;
            rows.emplace_back(std::stod(line.substr(0, comma)), std::stoi(line.substr(comma + 4)));
        }
        return rows;
    }

    pid_t pid_ = 0;
};

// The bytes a board sends, and the gap before each: the pauses of a real line, shortened.
struct Sent {
    int gap_ms;
    uint8_t byte;
};

const std::vector<Sent> LINE{{0, 0}, {3, 0}, {3, 0}, {6, 1}, {3, 1}, {3, 0xA5}, {12, 4}, {3, 4}};

void send(int fd, const std::vector<Sent>& bytes) {
    for (const Sent& sent : bytes) {
        std::this_thread::sleep_for(milliseconds(sent.gap_ms));
        ASSERT_EQ(::write(fd, &sent.byte, 1), 1);
    }
}

double number_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in\n" << text;
    return at == std::string::npos ? std::numeric_limits<double>::quiet_NaN()
                                   : std::stod(text.substr(at + label.size()));
}

// What the monitor printed against its log: every byte in order and in runs, the one that is no
// command flagged, and the period figures of the logged times.
void expect_lines_match_the_log(const std::string& out,
                                const std::vector<std::pair<double, int>>& rows) {
    ASSERT_EQ(rows.size(), LINE.size());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(rows[n].second, LINE[n].byte) << n;
    }
    EXPECT_EQ(rows.front().first, 0.0);
    for (const char* run :
         {"  0x00  MOV_NEUTRAL   3\n", "  0x01  MOV_FB_PLUS   2\n",
          "  0xA5  unknown       1  not a command\n", "  0x04  MOV_FB_MINUS  2\n"}) {
        EXPECT_NE(out.find(run), std::string::npos) << run << "in\n" << out;
    }
    std::vector<double> periods;
    for (std::size_t n = 1; n < rows.size(); ++n) {
        periods.push_back((rows[n].first - rows[n - 1].first) / 1e6);
        EXPECT_GE(periods.back(), 0.0) << "the log's times went back";
    }
    const double mean =
        (rows.back().first - rows.front().first) / 1e6 / static_cast<double>(periods.size());
    double squares = 0.0;
    for (const double period : periods) {
        squares += (period - mean) * (period - mean);
    }
    EXPECT_NEAR(number_after(out, "period        mean "), mean, 0.0015);
    EXPECT_NEAR(number_after(out, "ms, jitter "),
                std::sqrt(squares / static_cast<double>(periods.size())), 0.0015);
    EXPECT_NEAR(number_after(out, "ms, longest gap "),
                *std::max_element(periods.begin(), periods.end()), 0.0015);
    EXPECT_NEAR(number_after(out, " s, "), 1e3 / mean, 0.006); // bytes per second
    EXPECT_NEAR(number_after(out, "codes         MOV_NEUTRAL  "), 3.0 / 8.0 * 100, 0.051);
}

// A pseudo-terminal's slave end, set up as the board's adapter would be: 9600 baud, raw.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        slave_path = ::ptsname(master); // NOLINT(concurrency-mt-unsafe): one thread
        slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        EXPECT_EQ(::tcgetattr(slave, &settings), 0);
        ::cfmakeraw(&settings);
        EXPECT_EQ(::cfsetspeed(&settings, B9600), 0);
        EXPECT_EQ(::tcsetattr(slave, TCSANOW, &settings), 0);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    Pty(Pty&&) = delete;
    Pty& operator=(Pty&&) = delete;
    // The board goes away: the monitor reads the end of its input.
    void hang_up() {
        ::close(slave);
        ::close(master);
        slave = master = -1;
    }
    ~Pty() {
        if (master >= 0) {
            hang_up();
        }
    }

    int master = -1;
    int slave = -1;
    std::string slave_path;
};

TEST_F(MonitorTool, OnAPtyShowsTheRunsAndTheStatisticsOfItsLog) {
    Pty pty;
    start(pty.slave_path);
    send(pty.master, LINE);
    std::this_thread::sleep_for(milliseconds(5));
    pty.hang_up();
    EXPECT_EQ(wait(), 0) << support::read_text(file("stderr"));
    const std::string out = support::read_text(file("stdout"));
    EXPECT_NE(out.find(" s  end of input\n"), std::string::npos) << out;
    expect_lines_match_the_log(out, logged());
}

// A monitor whose lines cannot be written stops at the first byte, with the reason, and leaves
// no log.
TEST_F(MonitorTool, StopsWhenItsLinesCannotBeWritten) {
    Pty pty;
    start(pty.slave_path, "/dev/full");
    send(pty.master, LINE);
    EXPECT_EQ(wait(), 1);
    EXPECT_TRUE(support::read_text(file("stderr"))
                    .ends_with(": cannot write standard output: No space left on device\n"))
        << support::read_text(file("stderr"));
    EXPECT_FALSE(fs::exists(file("log.csv")));
}

struct Interrupt {
    const char* name;
    int signal;
};

class MonitorInterrupted : public MonitorTool, public testing::WithParamInterface<Interrupt> {};

// Ctrl-C, or a SIGTERM from a script, ends the monitor with the statistics and a whole log.
TEST_P(MonitorInterrupted, EndsWithTheStatisticsAndAWholeLog) {
    Pty pty;
    start(pty.slave_path);
    send(pty.master, LINE);
    std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(::kill(pid_, GetParam().signal), 0);
    EXPECT_EQ(wait(), 128 + GetParam().signal) << support::read_text(file("stderr"));
    const std::string out = support::read_text(file("stdout"));
    EXPECT_NE(
        out.find(std::string(" s  end of monitoring, interrupted by ") + GetParam().name + "\n"),
        std::string::npos)
        << out;
    expect_lines_match_the_log(out, logged());
}

INSTANTIATE_TEST_SUITE_P(Signals, MonitorInterrupted,
                         testing::Values(Interrupt{"SIGINT", SIGINT},
                                         Interrupt{"SIGTERM", SIGTERM}),
                         support::RowName());

struct Leaving {
    const char* name;
    bool reset; // the connection is reset rather than closed
};

// A listening socket on 127.0.0.1:`port` (0: any free one), and its port.
std::pair<int, uint16_t> listen_on(uint16_t port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    EXPECT_EQ(::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    auto* any = reinterpret_cast<sockaddr*>(&address); // NOLINT: the socket API's own cast
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener, any, size), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    EXPECT_EQ(::getsockname(listener, any, &size), 0);
    return {listener, ntohs(address.sin_port)};
}

class LoopbackPort : public MonitorTool, public testing::WithParamInterface<Leaving> {};

// A line served on a loopback port reads as a pty's does, and the board leaving, by a close or
// a reset, ends the input.
TEST_P(LoopbackPort, ReadsTheSameLineToItsEnd) {
    const auto [listener, port] = listen_on(0);
    start("tcp:127.0.0.1:" + std::to_string(port));
    const int board = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(board, 0);
    send(board, LINE);
    if (GetParam().reset) {
        // The bytes reach the monitor's side, and it has a moment to read them, before the
        // reset would throw away what it has not read.
        int unacknowledged = 1;
        for (int tries = 0; tries < 1000 && unacknowledged > 0; ++tries) {
            ASSERT_EQ(::ioctl(board, SIOCOUTQ, &unacknowledged), 0);
            std::this_thread::sleep_for(milliseconds(1));
        }
        std::this_thread::sleep_for(milliseconds(20));
        const linger at_once{.l_onoff = 1, .l_linger = 0};
        ASSERT_EQ(::setsockopt(board, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once), 0);
    }
    ::close(board);
    ::close(listener);
    EXPECT_EQ(wait(), 0) << support::read_text(file("stderr"));
    const std::string out = support::read_text(file("stdout"));
    EXPECT_NE(out.find(" s  end of input\n"), std::string::npos) << out;
    expect_lines_match_the_log(out, logged());
}

INSTANTIATE_TEST_SUITE_P(Table, LoopbackPort,
                         testing::Values(Leaving{"Closed", false}, Leaving{"Reset", true}),
                         support::RowName());

// A monitor started before the board waits for its port, named as the tools name it (tcp:PORT),
// and reads the line once the board listens.
TEST_F(MonitorTool, WaitsForABoardThatIsNotUpYet) {
    auto [free, port] = listen_on(0);
    ::close(free); // nothing listens there now
    start("tcp:" + std::to_string(port), {}, "yet; waiting for it");
    const auto [listener, same] = listen_on(port);
    ASSERT_EQ(same, port);
    const int board = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(board, 0);
    send(board, LINE);
    ::close(board);
    ::close(listener);
    EXPECT_EQ(wait(), 0) << support::read_text(file("stderr"));
    expect_lines_match_the_log(support::read_text(file("stdout")), logged());
}

// Bytes kept before, in a file, show their runs and codes as a line's do, said to be timed as
// they were read.
TEST_F(MonitorTool, ReadsBytesKeptInAFile) {
    std::string bytes;
    for (const Sent& sent : LINE) {
        bytes.push_back(static_cast<char>(sent.byte));
    }
    std::ofstream(file("bytes.bin"), std::ios::binary) << bytes;
    start(file("bytes.bin"));
    EXPECT_EQ(wait(), 0) << support::read_text(file("stderr"));
    EXPECT_NE(support::read_text(file("stderr")).find("timed as they are read"), std::string::npos);
    const std::string out = support::read_text(file("stdout"));
    for (const char* shown :
         {"  0x00  MOV_NEUTRAL   3\n", "  0x01  MOV_FB_PLUS   2\n",
          "  0xA5  unknown       1  not a command\n", "  0x04  MOV_FB_MINUS  2\n",
          "bytes         8\n", "codes         MOV_NEUTRAL     37.5 %  (3)\n"}) {
        EXPECT_NE(out.find(shown), std::string::npos) << shown << "in\n" << out;
    }
    EXPECT_EQ(logged().size(), LINE.size());
}

struct Refused {
    const char* name;
    const char* device;
    const char* message_part;
};

class RefusedDevice : public Scratch, public testing::WithParamInterface<Refused> {};

// A line that cannot be listened on ends with one line on stderr and status 2, before any
// connection is tried to a host off the machine.
TEST_P(RefusedDevice, IsOneLineAndStatusTwo) {
    const auto result =
        support::run_tool(std::string(MOTION_MONITOR) + " " + GetParam().device, dir_);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().message_part), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedDevice,
    testing::Values(Refused{"HostOffTheMachine", "tcp:192.0.2.1:4000", "must be a loopback"},
                    Refused{"NoPort", "tcp:127.0.0.1", "not tcp:HOST:PORT"},
                    Refused{"PortBeyond65535", "tcp:127.0.0.1:99999", "PORT must be 1 to 65535"},
                    Refused{"PortZero", "tcp:127.0.0.1:0", "PORT must be 1 to 65535"},
                    Refused{"PortNotANumber", "tcp:127.0.0.1:80a", "PORT must be 1 to 65535"},
                    Refused{"NotATerminal", "/dev/null", "not a serial device"},
                    Refused{"Missing", "/dev/no-such-tty", "cannot open /dev/no-such-tty"},
                    Refused{"NoDevice", "", "DEVICE is missing"}),
    support::RowName());

} // namespace
