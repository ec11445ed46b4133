// Writes to a descriptor on a thread of its own, one piece at a time, so that the kernel's copy of
// a large output into the file overlaps the run that makes it. The thread takes no signals: they
// stay with the run, which waits for them. The first failed write is kept with its reason.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace tools {

class WriteBehind {
  public:
    explicit WriteBehind(int fd);
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    WriteBehind(WriteBehind&&) = delete;
    WriteBehind& operator=(WriteBehind&&) = delete;
    // Writes what is handed over, then ends the thread.
    ~WriteBehind();

    // Hands `size` bytes at `data` to the thread, once it has written the piece before; the
    // bytes must stay as they are until the next call of write() or wait().
    void write(const char* data, std::size_t size);
    // Waits until every piece is written; the reason of the first failed write, or 0.
    int wait();

  private:
    void run();
    void write_all(const char* data, std::size_t size);

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const char* data_ = nullptr; // the piece handed over and not yet written
    std::size_t size_ = 0;
    bool ending_ = false;
    int error_ = 0;
    std::thread thread_;
};

} // namespace tools
