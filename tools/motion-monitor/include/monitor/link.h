// The line the monitor listens on: a serial device (a tty such as /dev/ttyUSB0) set through
// termios to 9600 baud 8N1, raw, or `tcp:HOST:PORT`, a connection to a port on a loopback
// address (an emulated board's line). Only loopback hosts are taken, so the monitor never
// reaches out of the machine.
#pragma once

#include <string>

namespace monitor {

class Link {
  public:
    // InputError when `device` is not usable or cannot be opened, with the reason.
    explicit Link(const std::string& device);
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    Link(Link&&) = delete;
    Link& operator=(Link&&) = delete;
    ~Link();

    [[nodiscard]] int fd() const { return fd_; }
    // What was opened, for a person: "/dev/ttyUSB0 at 9600 8N1" or "tcp 127.0.0.1:4000".
    [[nodiscard]] const std::string& description() const { return description_; }

  private:
    int fd_ = -1;
    std::string description_;
};

} // namespace monitor
