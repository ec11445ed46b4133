#include "tools/pty_line.h"

#include "tools/errors.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace tools {
namespace {

// Raw 8N1 at 9600 baud, as the radio module's port is set.
bool make_raw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        return false;
    }
    cfmakeraw(&settings);
    (void)cfsetspeed(&settings, B9600);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// The master side of a new terminal in raw mode, and the path of its other side.
std::pair<int, std::string> open_master() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const char* path = nullptr;
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 && make_raw(master) &&
        (path = ptsname(master)) != nullptr) {
        return {master, path};
    }
    const int error = errno;
    if (master >= 0) {
        (void)close(master);
    }
    throw WriteError("cannot open a pseudo-terminal: " + std::generic_category().message(error));
}

double seconds(trace::Nanoseconds time) {
    return static_cast<double>(time) / 1e9;
}

} // namespace

PtyLine::PtyLine(Say say) : say_(std::move(say)) {
    auto [master, path] = open_master();
    master_ = master;
    say_("serial line on " + path);
}

PtyLine::~PtyLine() {
    (void)close(master_);
}

void PtyLine::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds /*bit_period*/) {
    if (write(master_, &byte, 1) == 1) {
        dropping_ = false;
        return;
    }
    if (!dropping_) {
        dropping_ = true;
        say_(fmt::format("serial line: bytes dropped from {:.6f} s: {}", seconds(time),
                         errno == EAGAIN ? "no one reads the terminal and its buffer is full"
                                         : std::generic_category().message(errno)));
    }
}

} // namespace tools
