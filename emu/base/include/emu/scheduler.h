// Future events of the peripheral models, in emulated time. Events due at the same time run in
// the order they were scheduled.
#pragma once

#include "emu/timebase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace emu {

class Scheduler {
  public:
    using Id = uint64_t;
    using Action = std::function<void(Picoseconds)>;

    // `wakes` is false for periodic events (the SysTick wrap) that cannot by themselves change
    // what a spinning core sees; a core spinning with only such events ahead has halted.
    Id at(Picoseconds time, Action action, bool wakes = true);
    void cancel(Id id);
    // Drops every event, at a reset of the models that scheduled them.
    void clear();
    [[nodiscard]] std::optional<Picoseconds> next() const;
    // The earliest event other than `id`.
    [[nodiscard]] std::optional<Picoseconds> next_except(Id id) const;
    [[nodiscard]] bool has_waking_event() const { return waking_ > 0; }
    // Runs every event due at or before `now`, including those that due events schedule;
    // returns how many ran.
    int run_until(Picoseconds now);

    // Told whenever the earliest event may have moved earlier.
    void on_change(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    // Few events are ever due at once: a vector in time order (then by id) beats a tree.
    struct Entry {
        Picoseconds time;
        Id id;
        Action action;
        bool wakes;
    };
    std::vector<Entry> queue_;
    Id next_id_ = 1;
    int waking_ = 0;
    std::function<void()> listener_;
};

} // namespace emu
