#include "emu/scheduler.h"

namespace emu {

Scheduler::Id Scheduler::at(Picoseconds time, Action action, bool wakes) {
    const Id id = next_id_++;
    queue_.emplace(std::pair{time, id}, Entry{std::move(action), wakes});
    times_.emplace(id, time);
    waking_ += wakes ? 1 : 0;
    if (listener_) {
        listener_();
    }
    return id;
}

void Scheduler::cancel(Id id) {
    const auto t = times_.find(id);
    if (t == times_.end()) {
        return;
    }
    const auto q = queue_.find({t->second, id});
    waking_ -= q->second.wakes ? 1 : 0;
    queue_.erase(q);
    times_.erase(t);
}

void Scheduler::clear() {
    queue_.clear();
    times_.clear();
    waking_ = 0;
}

std::optional<Picoseconds> Scheduler::next() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    return queue_.begin()->first.first;
}

std::optional<Picoseconds> Scheduler::next_except(Id id) const {
    for (const auto& [key, entry] : queue_) {
        if (key.second != id) {
            return key.first;
        }
    }
    return std::nullopt;
}

int Scheduler::run_until(Picoseconds now) {
    int count = 0;
    while (!queue_.empty() && queue_.begin()->first.first <= now) {
        const auto first = queue_.begin();
        const Picoseconds time = first->first.first;
        times_.erase(first->first.second);
        waking_ -= first->second.wakes ? 1 : 0;
        const Action action = std::move(first->second.action);
        queue_.erase(first);
        action(time);
        ++count;
    }
    return count;
}

} // namespace emu
