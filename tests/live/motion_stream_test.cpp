// Streamed motion through both tools: a producer on standard input, a FIFO or a TCP connection
// that writes the rows in pieces at seeded random moments gives the same event log as the same
// rows read from a file, since the run waits for the rows it needs. A producer that sends what
// a file may not hold has its stream ended with the reason said, and the run goes on with the
// last rates, as the rows before the fault would from a file.
#include "live_process.h"
#include "support/row_name.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>

namespace live_test {
namespace {

const std::string RUN = " --duration 9 --log ";

const std::string ROWS = "t_s,gx_dps,gy_dps,gz_dps\n"
                         "0,0,0,0\n"
                         "6,0,0,0\n"
                         "6.001,0,0,60\n"
                         "6.5,0,0,60\n";
// Rows that would follow; a stream that ends before them holds the last rates.
const std::string MORE_ROWS = "7,0,60,60\n7.001,0,0,0\n";

std::string log_of_file(const Tool& tool, const std::string& text, const Scratch& scratch) {
    const auto file = scratch.file("rows.csv");
    std::ofstream(file, std::ios::binary) << text;
    const auto run = support::run_tool(tool.command + " " + file.string() + RUN +
                                           scratch.file("file_log.csv").string(),
                                       scratch.file(""));
    EXPECT_EQ(run.status, 0) << run.err;
    return support::read_text(scratch.file("file_log.csv"));
}

// Writes `text` in seeded random pieces of 1 to 40 bytes, up to 2 ms apart.
void produce(const std::string& text, unsigned seed,
             const std::function<void(std::string_view)>& put) {
    std::minstd_rand random(seed);
    for (std::size_t at = 0; at < text.size();) {
        const auto piece = std::min<std::size_t>(
            text.size() - at, std::uniform_int_distribution<std::size_t>(1, 40)(random));
        put(std::string_view(text).substr(at, piece));
        at += piece;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
    }
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

uint16_t producer_port(LiveProcess& tool) {
    const std::string where = tool.after("motion from a producer on 127.0.0.1:");
    EXPECT_FALSE(where.empty()) << tool.err();
    return static_cast<uint16_t>(std::stoul(where.empty() ? "0" : where));
}

// Opens the FIFO for writing once the tool has opened it for reading (until then there is no
// reader, ENXIO).
int open_fifo_writer(const std::filesystem::path& fifo) {
    for (int tries = 0; tries < 10'000; ++tries) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            (void)fcntl(fd, F_SETFL, 0); // blocking writes from here on
            return fd;
        }
        if (errno != ENXIO) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

enum class Kind { Stdin, Fifo, Tcp };

struct Source {
    const char* name;
    Kind kind;
    unsigned seed;
};

// Runs `tool` on `text` streamed from `source`; the run's event log.
std::string log_of_stream(const Tool& tool, const Source& source, const std::string& text,
                          const Scratch& scratch, std::string& err) {
    const std::string log = RUN + scratch.file("stream_log.csv").string();
    const auto fifo = scratch.file("motion.fifo");
    if (source.kind == Kind::Fifo) {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    const std::string input = source.kind == Kind::Stdin  ? " -"
                              : source.kind == Kind::Fifo ? " " + fifo.string()
                                                          : " --motion tcp:0";
    LiveProcess process(tool.command + input + log, scratch);
    if (source.kind == Kind::Stdin) {
        produce(text, source.seed, [&](std::string_view piece) { process.write(piece); });
    } else {
        const int fd =
            source.kind == Kind::Fifo ? open_fifo_writer(fifo) : connect_to(producer_port(process));
        EXPECT_GE(fd, 0);
        produce(text, source.seed, [&](std::string_view piece) { write_all(fd, piece); });
        (void)close(fd);
    }
    EXPECT_EQ(process.wait(), 0) << process.err();
    err = process.err();
    return support::read_text(scratch.file("stream_log.csv"));
}

class StreamedMotion : public testing::TestWithParam<std::tuple<Tool, Source>> {};

TEST_P(StreamedMotion, SlowProducerGivesTheLogOfTheFile) {
    const auto& [tool, source] = GetParam();
    const Scratch scratch;
    const std::string rows = ROWS + MORE_ROWS;
    std::string err;
    const std::string streamed = log_of_stream(tool, source, rows, scratch, err);
    EXPECT_EQ(streamed, log_of_file(tool, rows, scratch));
    EXPECT_NE(err.find("ended after line 7; the last rates hold"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, StreamedMotion,
                         testing::Combine(testing::ValuesIn(tools()),
                                          testing::Values(Source{"Stdin", Kind::Stdin, 1},
                                                          Source{"Fifo", Kind::Fifo, 2},
                                                          Source{"Tcp", Kind::Tcp, 3})),
                         support::RowName());

class WaitingForMotion : public testing::TestWithParam<std::tuple<Tool, Source>> {};

// The run waits for rows that do not come (a producer that never connects, a FIFO without a
// writer, standard input left open); SIGINT ends it where it got to, as it would any run.
TEST_P(WaitingForMotion, EndsOnSigint) {
    const auto& [tool, source] = GetParam();
    const Scratch scratch;
    const auto fifo = scratch.file("motion.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string input = source.kind == Kind::Stdin  ? " -"
                              : source.kind == Kind::Fifo ? " " + fifo.string()
                                                          : " --motion tcp:0";
    LiveProcess process(
        tool.command + input + " --serial tcp:0" + RUN + scratch.file("log.csv").string(), scratch);
    if (source.kind == Kind::Stdin) {
        process.write(ROWS.substr(0, ROWS.find('\n') + 1)); // the header, and no row
    }
    ASSERT_FALSE(process.after("serial line on ").empty()) << process.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // into the wait, most often
    process.signal(SIGINT);
    EXPECT_EQ(process.wait(), 128 + SIGINT) << process.err();
    EXPECT_NE(support::read_text(scratch.file("stdout")).find("interrupted by SIGINT"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitingForMotion,
                         testing::Combine(testing::ValuesIn(tools()),
                                          testing::Values(Source{"Stdin", Kind::Stdin, 0},
                                                          Source{"Fifo", Kind::Fifo, 0},
                                                          Source{"Tcp", Kind::Tcp, 0})),
                         support::RowName());

// A paced run's clock starts with its motion: a producer that connects late makes the run wait
// before it begins, said as such, instead of a run that starts, falls behind and races through
// the backlog; the events are those of the same rows from a file.
class ALateProducer : public testing::TestWithParam<std::tuple<Tool, Source>> {};

// The lag in seconds that a run's "running X s behind real time" line tells, or 0 for none.
double lag_told(const std::string& said) {
    const std::string told = "running ";
    const auto at = said.find(told);
    return at == std::string::npos || said.find(" s behind real time", at) == std::string::npos
               ? 0.0
               : std::stod(said.substr(at + told.size()));
}

TEST_P(ALateProducer, StartsAPacedRunWithItsFirstRow) {
    const auto& [tool, source] = GetParam();
    const Scratch scratch;
    const auto fifo = scratch.file("motion.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string input = source.kind == Kind::Fifo ? " " + fifo.string() : " --motion tcp:0";
    LiveProcess process(tool.command + input + " --realtime 10" + RUN +
                            scratch.file("stream_log.csv").string(),
                        scratch);
    const uint16_t port = source.kind == Kind::Tcp ? producer_port(process) : 0;
    ASSERT_FALSE(process.after("waiting for the motion's first row").empty()) << process.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // five times what counts as late
    const int fd = source.kind == Kind::Fifo ? open_fifo_writer(fifo) : connect_to(port);
    ASSERT_GE(fd, 0);
    write_all(fd, ROWS);
    (void)close(fd);
    ASSERT_EQ(process.wait(), 0) << process.err();
    // The wait is no lag: had the run counted it, it would be 0.5 s behind at once. (A loaded
    // machine may still make a run fall behind a little on the way.)
    EXPECT_LT(lag_told(process.err()), 0.4) << process.err();
    EXPECT_EQ(support::read_text(scratch.file("stream_log.csv")), log_of_file(tool, ROWS, scratch));
}

INSTANTIATE_TEST_SUITE_P(Table, ALateProducer,
                         testing::Combine(testing::ValuesIn(tools()),
                                          testing::Values(Source{"Fifo", Kind::Fifo, 0},
                                                          Source{"Tcp", Kind::Tcp, 0})),
                         support::RowName());

struct Garbage {
    const char* name;
    std::string before; // rows the run takes
    std::string garbage;
    const char* reason;
};

// While the first producer streams, a second one is refused, or reset once it sends (had it
// reached the queue as the port closed), instead of waiting unanswered for as long as the run
// lasts.
class ASecondProducer : public testing::TestWithParam<Tool> {};

TEST_P(ASecondProducer, IsRefusedWhileTheFirstStreams) {
    const Scratch scratch;
    LiveProcess process(
        GetParam().command + " --motion tcp:0" + RUN + scratch.file("log.csv").string(), scratch);
    const uint16_t port = producer_port(process);
    const int first = connect_to(port);
    ASSERT_GE(first, 0);
    write_all(first, ROWS);
    const int second = try_connect(port);
    if (second >= 0) {
        write_all(second, ROWS);
        pollfd answer{.fd = second, .events = POLLIN, .revents = 0};
        EXPECT_EQ(poll(&answer, 1, 10'000), 1) << "the second producer was left waiting";
        char byte = 0;
        EXPECT_LE(recv(second, &byte, 1, MSG_DONTWAIT), 0);
        (void)close(second);
    } else {
        EXPECT_TRUE(errno == ECONNREFUSED || errno == ECONNRESET) << std::strerror(errno);
    }
    (void)close(first);
    EXPECT_EQ(process.wait(), 0) << process.err();
}

INSTANTIATE_TEST_SUITE_P(Table, ASecondProducer, testing::ValuesIn(tools()), support::RowName());

class GarbageFromAProducer : public testing::TestWithParam<std::tuple<Tool, Garbage>> {};

TEST_P(GarbageFromAProducer, EndsItsStreamWithTheReason) {
    const auto& [tool, garbage] = GetParam();
    const Scratch scratch;
    std::string err;
    const std::string streamed = log_of_stream(
        tool, {"Tcp", Kind::Tcp, 4}, garbage.before + garbage.garbage + MORE_ROWS, scratch, err);
    const std::string at_rest = "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n";
    EXPECT_EQ(streamed,
              log_of_file(tool, garbage.before.empty() ? at_rest : garbage.before, scratch));
    EXPECT_NE(err.find(garbage.reason), std::string::npos) << err;
    EXPECT_NE(err.find("; closed, taken as the end of the motion; the last rates hold"),
              std::string::npos)
        << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GarbageFromAProducer,
    testing::Combine(
        testing::ValuesIn(tools()),
        testing::Values(
            Garbage{"BadHeader", "", "time,x,y,z\n", "line 1: bad header 'time,x,y,z'"},
            Garbage{"NotANumber", ROWS, "6.8,1,x,3\n", "line 6: gy_dps is not a number: 'x'"},
            Garbage{"RateNotFinite", ROWS, "6.8,inf,0,0\n", "line 6: gx_dps is not finite"},
            Garbage{"RateOutOfRange", ROWS, "6.8,0,0,1e400\n", "line 6: gz_dps is out of range"},
            Garbage{"TimeGoesBack", ROWS, "6.2,0,0,0\n", "line 6: time not increasing: '6.2'"},
            Garbage{"LineTooLong", ROWS, std::string(5000, '7') + "\n",
                    "line 6: line longer than 4096 bytes"},
            Garbage{"BinaryBytes", ROWS, std::string("\x01\xff\0\xfe\n", 5),
                    "line 6: wrong field count: 1 fields"})),
    support::RowName());

} // namespace
} // namespace live_test
