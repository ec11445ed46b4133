#include "emu/scheduler.h"

#include <algorithm>

namespace emu {

Scheduler::Id Scheduler::at(Picoseconds time, Action action, bool wakes) {
    const Id id = next_id_++;
    // After every event due at the same time: those were scheduled first.
    const auto place = std::upper_bound(queue_.begin(), queue_.end(), time,
                                        [](Picoseconds t, const Entry& e) { return t < e.time; });
    queue_.insert(place, Entry{time, id, std::move(action), wakes});
    waking_ += wakes ? 1 : 0;
    if (listener_) {
        listener_();
    }
    return id;
}

void Scheduler::cancel(Id id) {
    const auto it =
        std::find_if(queue_.begin(), queue_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == queue_.end()) {
        return;
    }
    waking_ -= it->wakes ? 1 : 0;
    queue_.erase(it);
}

void Scheduler::clear() {
    queue_.clear();
    waking_ = 0;
}

std::optional<Picoseconds> Scheduler::next() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    return queue_.front().time;
}

std::optional<Picoseconds> Scheduler::next_except(Id id) const {
    for (const Entry& e : queue_) {
        if (e.id != id) {
            return e.time;
        }
    }
    return std::nullopt;
}

int Scheduler::run_until(Picoseconds now) {
    int count = 0;
    while (!queue_.empty() && queue_.front().time <= now) {
        Entry first = std::move(queue_.front());
        queue_.erase(queue_.begin());
        waking_ -= first.wakes ? 1 : 0;
        first.action(first.time);
        ++count;
    }
    return count;
}

} // namespace emu
