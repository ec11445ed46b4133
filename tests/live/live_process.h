// A tool started as a live run's user starts it, for the tests that talk to it while it runs:
// its standard error read line by line as it comes (where it says the path or port of a live
// line), its standard input a pipe the test may write motion into, its standard output kept.
#pragma once

#include "support/scratch.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace live_test {

struct Tool {
    const char* name;
    std::string command; // the program, with the image for board-emu
};

// Both tools, as a table's rows.
const std::vector<Tool>& tools();

// A TCP connection to 127.0.0.1:`port`, with a receive buffer of `receive_buffer` bytes when
// given (a slow reader's).
int connect_to(uint16_t port, int receive_buffer = 0);
// The same, where refusing is an answer: -1 with errno when the connection is refused.
int try_connect(uint16_t port, int receive_buffer = 0);

// The tx bytes of an event log, in order, from `from` on.
std::vector<uint8_t> tx_bytes(const std::string& log, int64_t from = 0);

using Scratch = support::Scratch;

class LiveProcess {
  public:
    // Runs `command` (fixed test arguments) through the shell.
    LiveProcess(const std::string& command, const Scratch& scratch);
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;
    LiveProcess(LiveProcess&&) = delete;
    LiveProcess& operator=(LiveProcess&&) = delete;
    ~LiveProcess();

    // Reads standard error up to a line that holds `marker` and returns what follows the marker
    // on it; empty when the tool ended first.
    std::string after(std::string_view marker);
    // Writes to standard input, whole.
    void write(std::string_view text) const;
    void close_input();
    void signal(int number) const;
    // Ends the tool with `number` and waits for it. A tool that has not ended after a grace
    // period is sent it again (under ThreadSanitizer a SIGTERM that lands while a served run is
    // being built can be lost), and killed after another.
    void end_with(int number);
    // True until the tool has been waited for.
    [[nodiscard]] bool running() const { return pid_ > 0; }
    // Closes standard input, reads the rest of standard error, waits for the end: the status.
    int wait();
    [[nodiscard]] const std::string& err() const { return err_; }

  private:
    bool read_some();
    // Reads standard error until its end or `timeout_ms`; true at its end.
    bool read_to_end_within(int timeout_ms);

    pid_t pid_ = -1;
    int input_ = -1;
    int error_ = -1;
    std::string err_;
    std::size_t seen_ = 0;
};

} // namespace live_test
