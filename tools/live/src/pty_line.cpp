#include "tools/pty_line.h"

#include "tools/errors.h"
#include "vtime/vtime.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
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

using vtime::seconds;

} // namespace

PtyLine::PtyLine(Say say) : say_(std::move(say)) {
    auto [master, path] = open_master();
    master_ = master;
    watch_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    say_("serial line on " + path);
}

// Closing the master throws away what the reader has not read yet, so the terminal stays open
// while its reader keeps taking bytes; one that takes none for a while is left behind. Bytes reach
// the reader's side a moment after they are written, so an empty side is trusted only twice in a
// row.
PtyLine::~PtyLine() {
    constexpr auto POLL = std::chrono::milliseconds(10);
    constexpr int PATIENCE = 20; // polls without progress
    int unread = 0;
    for (int idle = 0, empty = 0; watch_ >= 0 && idle < PATIENCE && empty < 2; ++idle) {
        const int before = unread;
        if (ioctl(watch_, FIONREAD, &unread) != 0) {
            break;
        }
        empty = unread == 0 ? empty + 1 : 0;
        if (unread < before) {
            idle = 0;
        }
        std::this_thread::sleep_for(POLL);
    }
    (void)close(master_);
    if (watch_ >= 0) {
        (void)close(watch_);
    }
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
