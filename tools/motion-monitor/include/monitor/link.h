// The line the monitor listens on: a serial device (a tty such as /dev/ttyUSB0) set through
// termios to 9600 baud 8N1, raw; `tcp:HOST:PORT` or `tcp:PORT` (on 127.0.0.1), a connection to
// a port on a loopback address (an emulated board's line), waited for while it is refused (the
// board not up yet); or bytes kept before, `-` for standard input or a file or FIFO, timed as
// they are read. Only loopback hosts are taken, so the monitor never reaches out of the machine.
#pragma once

#include <functional>
#include <string>

namespace monitor {

class Link {
  public:
    using Say = std::function<void(const std::string&)>;

    // InputError when `device` is not usable or cannot be opened, with the reason. `say` is told
    // once when a refused connection is waited for.
    Link(const std::string& device, const Say& say);
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    Link(Link&&) = delete;
    Link& operator=(Link&&) = delete;
    ~Link();

    [[nodiscard]] int fd() const { return fd_; }
    // What was opened, for a person: "/dev/ttyUSB0 at 9600 8N1" or "tcp:127.0.0.1:4000".
    [[nodiscard]] const std::string& description() const { return description_; }
    // True for bytes kept before (standard input, a file, a FIFO): their times are those of
    // reading, not of the line.
    [[nodiscard]] bool kept() const { return kept_; }

  private:
    int fd_ = -1;
    bool owned_ = true;
    bool kept_ = false;
    std::string description_;
};

} // namespace monitor
