// board-emu started with --gdb in the background, as a debugging user starts it: the port it
// says it listens on, and its exit once the debugger is done.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace gdbtest {

class ServedBoard {
  public:
    // Starts board-emu with `args` and --gdb, and waits for the line that names the port.
    explicit ServedBoard(const std::vector<std::string>& args);
    ServedBoard(const ServedBoard&) = delete;
    ServedBoard& operator=(const ServedBoard&) = delete;
    ServedBoard(ServedBoard&&) = delete;
    ServedBoard& operator=(ServedBoard&&) = delete;
    // Ends a board-emu that is still running.
    ~ServedBoard();

    // 0 when no port was named.
    [[nodiscard]] int port() const { return port_; }
    // What board-emu said on standard error up to the line that names the port.
    [[nodiscard]] const std::string& said() const { return said_; }
    // The exit status once board-emu has ended (within a generous wall-clock guard, so that a
    // server that never ends fails the test instead of hanging it); nullopt when it did not.
    std::optional<int> wait();

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string said_;
};

} // namespace gdbtest
