#include "tools/write_behind.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tools {

// The thread starts with every signal blocked, and the caller's mask is put back, also when
// the thread cannot be started.
WriteBehind::WriteBehind(int fd) : fd_(fd) {
    sigset_t all{};
    sigset_t before{};
    sigfillset(&all);
    (void)pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WriteBehind::~WriteBehind() {
    {
        const std::unique_lock lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriteBehind::write(const char* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    data_ = data;
    size_ = size;
    lock.unlock();
    changed_.notify_all();
}

int WriteBehind::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    return error_;
}

void WriteBehind::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return data_ != nullptr || ending_; });
        if (data_ == nullptr) {
            return;
        }
        const char* const data = data_;
        const std::size_t size = size_;
        lock.unlock();
        write_all(data, size);
        lock.lock();
        data_ = nullptr;
        changed_.notify_all();
    }
}

// After a failure nothing more is written, so that the file is never a mix with a hole in it.
void WriteBehind::write_all(const char* data, std::size_t size) {
    const char* next = data;
    const char* const end = data + size;
    while (next < end && error_ == 0) {
        const ssize_t done = ::write(fd_, next, static_cast<size_t>(end - next));
        if (done >= 0) {
            next += done;
        } else if (errno != EINTR) {
            const int reason = errno;
            const std::unique_lock lock(mutex_);
            error_ = reason;
        }
    }
}

} // namespace tools
