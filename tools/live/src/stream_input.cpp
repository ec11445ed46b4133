#include "tools/stream_input.h"

#include "tools/interrupt.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace tools {

StreamInput::StreamInput(Open open, bool owned) : open_(std::move(open)), owned_(owned) {}

StreamInput::~StreamInput() {
    if (owned_ && fd_ >= 0) {
        (void)close(fd_);
    }
}

// The ending signals are blocked but while ppoll waits, so that one that comes before the wait
// ends it as surely as one that comes during it.
bool StreamInput::wait_readable(int fd) {
    sigset_t ending{};
    sigset_t before{};
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    (void)pthread_sigmask(SIG_BLOCK, &ending, &before);
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    bool readable = false;
    while (interrupt_signal() == 0) {
        if (ppoll(&ready, 1, nullptr, &before) >= 0) {
            readable = true;
            break;
        }
        if (errno != EINTR) {
            break;
        }
    }
    (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return readable;
}

StreamInput::int_type StreamInput::underflow() {
    if (!opened_) {
        opened_ = true;
        fd_ = open_();
    }
    while (fd_ >= 0 && wait_readable(fd_)) {
        const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
            return traits_type::to_int_type(buffer_[0]);
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            break;
        }
    }
    return traits_type::eof();
}

} // namespace tools
