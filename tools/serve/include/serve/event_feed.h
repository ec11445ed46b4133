// The lines a served run shows its pages, kept for the pages that connect later and handed to
// each page from where it has got to. A page that falls too far behind skips to the oldest line
// kept. A page that connects starts at the run under way; one that watched the run before reads
// on to its end first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace serve {

class EventFeed {
  public:
    // How many lines are kept, the newest.
    static constexpr std::size_t KEPT = 100'000;

    struct Batch {
        std::vector<std::string> lines;
        uint64_t next = 0;   // where the next read starts
        bool closed = false; // no line will come any more
    };

    // Adds a line and wakes the readers.
    void push(std::string line);
    // What follows belongs to a new run.
    void restart();
    // Where a new reader starts: the first line of the run under way.
    [[nodiscard]] uint64_t start();
    // The lines from `from` on (from the oldest kept when `from` lies before it), waiting up to
    // `wait` for one when there are none yet.
    Batch read(uint64_t from, std::chrono::milliseconds wait);
    // Ends every read: the server is going.
    void close();

  private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<std::string> lines_;
    uint64_t first_ = 0; // the number of lines_.front()
    uint64_t start_ = 0; // the number of the run's first line
    bool closed_ = false;
};

} // namespace serve
