// The radio line served live by both tools, read by real clients: a program that opens the
// pseudo-terminal as a 9600 8N1 port, TCP readers that connect at the start, late, or leave
// mid-run, and ones that never read. What they read is what the event log says was sent. The
// motion comes on standard input, so that the run waits for its rows while the readers get in
// place, and then goes as fast as it can.
#include "live_process.h"
#include "support/row_name.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace live_test {
namespace {

const std::string RUN = " - --duration 8";
// Rows up to the first sample: the run waits there, before its first byte at about 5 s.
const std::string START = "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n";
// Rows up to a moment between two bytes, where the run waits again; then the rest.
constexpr int64_t MIDWAY = 6'488'000'000;
const std::string TO_MIDWAY = "6,0,0,0\n6.001,0,0,60\n6.488,0,0,60\n";
const std::string REST = "7,0,60,60\n7.001,0,0,0\n";

// A serial port on the terminal's path, set as the radio module's: raw, 9600 baud, 8N1.
int open_port(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0) << path;
    termios settings{};
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    cfmakeraw(&settings);
    EXPECT_EQ(cfsetspeed(&settings, B9600), 0);
    settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    EXPECT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
    return fd;
}

// Reads up to `count` bytes, or to the end of the line (end of file, or EIO once a terminal's
// other side has closed).
std::vector<uint8_t> read_bytes(int fd, std::size_t count = SIZE_MAX) {
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 256> buffer{};
    while (bytes.size() < count) {
        const ssize_t got = read(fd, buffer.data(), std::min(buffer.size(), count - bytes.size()));
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    return bytes;
}

uint16_t port_of(LiveProcess& tool) {
    const std::string where = tool.after("serial line on 127.0.0.1:");
    EXPECT_FALSE(where.empty()) << tool.err();
    return static_cast<uint16_t>(std::stoul(where.empty() ? "0" : where));
}

class SerialLine : public testing::TestWithParam<Tool> {};

TEST_P(SerialLine, PtyReadAt9600Baud8N1GetsEveryByteSent) {
    const Scratch scratch;
    LiveProcess tool(GetParam().command + RUN + " --serial pty --log " +
                         scratch.file("log.csv").string(),
                     scratch);
    tool.write(START);
    const std::string path = tool.after("serial line on ");
    ASSERT_TRUE(path.starts_with("/dev/")) << tool.err();
    const int port = open_port(path);
    tool.write(TO_MIDWAY + REST);
    tool.close_input();
    const std::vector<uint8_t> read = read_bytes(port);
    (void)close(port);
    ASSERT_EQ(tool.wait(), 0) << tool.err();
    const auto sent = tx_bytes(support::read_text(scratch.file("log.csv")));
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(read, sent);
}

// A reader from the start gets every byte; one that connects while the run waits midway gets
// every byte from there on; one that leaves after five bytes had the first five, and the run
// goes on without it.
TEST_P(SerialLine, TcpReadersGetTheBytesSentWhileConnected) {
    const Scratch scratch;
    LiveProcess tool(GetParam().command + RUN + " --serial tcp:0 --log " +
                         scratch.file("log.csv").string(),
                     scratch);
    tool.write(START);
    const uint16_t port = port_of(tool);
    const int early = connect_to(port);
    const int leaving = connect_to(port);
    tool.write(TO_MIDWAY);
    std::vector<uint8_t> early_bytes = read_bytes(early, 10);
    const std::vector<uint8_t> left_with = read_bytes(leaving, 5);
    (void)close(leaving);
    const int late = connect_to(port);
    tool.write(REST);
    tool.close_input();
    const std::vector<uint8_t> rest = read_bytes(early);
    early_bytes.insert(early_bytes.end(), rest.begin(), rest.end());
    const std::vector<uint8_t> late_bytes = read_bytes(late);
    (void)close(early);
    (void)close(late);
    ASSERT_EQ(tool.wait(), 0) << tool.err();

    EXPECT_NE(tool.err().find("serial reader 2 dropped at "), std::string::npos) << tool.err();
    const std::string log = support::read_text(scratch.file("log.csv"));
    const auto sent = tx_bytes(log);
    EXPECT_EQ(early_bytes, sent);
    EXPECT_EQ(left_with, std::vector<uint8_t>(sent.begin(), sent.begin() + 5));
    const auto after_midway = tx_bytes(log, MIDWAY);
    ASSERT_FALSE(after_midway.empty());
    ASSERT_GE(late_bytes.size(), after_midway.size()) << "missed bytes sent while connected";
    ASSERT_LE(late_bytes.size(), sent.size() - 5) << "got bytes sent before it connected";
    EXPECT_EQ(late_bytes,
              std::vector<uint8_t>(sent.end() - static_cast<std::ptrdiff_t>(late_bytes.size()),
                                   sent.end()));
}

// Unpaced, the line ends within moments of its start: the tool says so before it opens it.
TEST_P(SerialLine, WithoutAPaceSaysItEndsWithTheRun) {
    const Scratch scratch;
    LiveProcess tool(GetParam().command + " --duration 1 --serial tcp:0", scratch);
    EXPECT_EQ(tool.after("--serial without a pace: "),
              "the run goes as fast as it can and its line ends with it, so a reader may see none "
              "of its bytes; add --realtime to read them live")
        << tool.err();
    EXPECT_EQ(tool.wait(), 0) << tool.err();
}

INSTANTIATE_TEST_SUITE_P(Tools, SerialLine, testing::ValuesIn(tools()), support::RowName());

// A reader that never reads fills its buffer within an hour of bytes: it is dropped with the
// reason, the run ends as asked and its log is whole; the reader still has the bytes sent from
// when it connected (the run does not wait for it) to when it was dropped.
TEST(SerialLineReader, ThatNeverReadsIsDroppedAndTheRunGoesOn) {
    const Scratch scratch;
    LiveProcess tool(std::string(MOTION_SIM) + " --duration 3600 --serial tcp:0 --log " +
                         scratch.file("log.csv").string(),
                     scratch);
    const int reader = connect_to(port_of(tool), 4096);
    EXPECT_NE(tool.after("serial reader 1 dropped at ").find("its buffer is full"),
              std::string::npos)
        << tool.err();
    const std::vector<uint8_t> read = read_bytes(reader);
    (void)close(reader);
    ASSERT_EQ(tool.wait(), 0) << tool.err();
    EXPECT_NE(support::read_text(scratch.file("stdout")).find("3600.000000 s  end of run\n"),
              std::string::npos);
    const auto sent = tx_bytes(support::read_text(scratch.file("log.csv")));
    ASSERT_FALSE(read.empty());
    ASSERT_LT(read.size(), sent.size());
    EXPECT_NE(std::search(sent.begin(), sent.end(), read.begin(), read.end()), sent.end())
        << "not a stretch of the bytes sent";
}

// A terminal that no one opens fills within an hour of bytes: the bytes beyond are dropped, said
// once, and the run ends as asked.
TEST(SerialLinePty, ThatNoOneReadsDropsBytesAndTheRunGoesOn) {
    const Scratch scratch;
    LiveProcess tool(std::string(MOTION_SIM) + " --duration 3600 --serial pty", scratch);
    ASSERT_EQ(tool.wait(), 0) << tool.err();
    const std::string dropped = "serial line: bytes dropped from ";
    const auto at = tool.err().find(dropped);
    ASSERT_NE(at, std::string::npos) << tool.err();
    EXPECT_NE(tool.err().find("no one reads the terminal and its buffer is full", at),
              std::string::npos);
    EXPECT_EQ(tool.err().find(dropped, at + 1), std::string::npos) << "said more than once";
    EXPECT_NE(support::read_text(scratch.file("stdout")).find("3600.000000 s  end of run\n"),
              std::string::npos);
}

} // namespace
} // namespace live_test
