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

std::optional<Picoseconds> Scheduler::next() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    return queue_.begin()->first.first;
}

void Scheduler::run_until(Picoseconds now) {
    while (!queue_.empty() && queue_.begin()->first.first <= now) {
        auto node = queue_.extract(queue_.begin());
        const auto [time, id] = node.key();
        times_.erase(id);
        waking_ -= node.mapped().wakes ? 1 : 0;
        node.mapped().action(time);
    }
}

}  // namespace emu
