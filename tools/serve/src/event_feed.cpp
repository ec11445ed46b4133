#include "serve/event_feed.h"

#include <algorithm>
#include <utility>

namespace serve {

void EventFeed::push(std::string line) {
    {
        const std::scoped_lock lock(mutex_);
        lines_.push_back(std::move(line));
        if (lines_.size() > KEPT) {
            lines_.pop_front();
            ++first_;
        }
    }
    added_.notify_all();
}

void EventFeed::restart() {
    const std::scoped_lock lock(mutex_);
    start_ = first_ + lines_.size();
}

uint64_t EventFeed::start() {
    const std::scoped_lock lock(mutex_);
    return start_;
}

EventFeed::Batch EventFeed::read(uint64_t from, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const auto end = [this] { return first_ + lines_.size(); };
    added_.wait_for(lock, wait, [&] { return closed_ || end() > from; });
    Batch batch{.lines = {}, .next = std::clamp(from, first_, end()), .closed = closed_};
    const auto begin = lines_.begin() + static_cast<std::ptrdiff_t>(batch.next - first_);
    batch.lines.assign(begin, lines_.end());
    batch.next = end();
    return batch;
}

void EventFeed::close() {
    {
        const std::scoped_lock lock(mutex_);
        closed_ = true;
    }
    added_.notify_all();
}

} // namespace serve
