#include "serve/steering.h"

#include <chrono>
#include <functional>

namespace serve {
namespace {

// How often a wait looks whether a signal came (a handler cannot wake it).
constexpr std::chrono::milliseconds SIGNAL_POLL{50};

} // namespace

Steering::Steering(const volatile std::sig_atomic_t& interrupt) : interrupt_(&interrupt) {}

void Steering::changed() {
    changed_.notify_all();
}

void Steering::pause() {
    const std::scoped_lock lock(mutex_);
    paused_ = true;
}

void Steering::resume() {
    {
        const std::scoped_lock lock(mutex_);
        if (paused_) {
            paused_ = false;
            ++epoch_;
        }
    }
    changed();
}

void Steering::set_speed(Speed speed) {
    {
        const std::scoped_lock lock(mutex_);
        speed_ = speed;
        ++epoch_;
    }
    changed();
}

void Steering::restart() {
    {
        const std::scoped_lock lock(mutex_);
        restart_ = true;
    }
    changed();
}

void Steering::set_motion(const Motion& motion) {
    const std::scoped_lock lock(mutex_);
    motion_ = motion;
}

bool Steering::page_joined() {
    {
        const std::scoped_lock lock(mutex_);
        if (pages_ == MAX_PAGES) {
            return false;
        }
        if (pages_++ == 0) {
            ++epoch_;
        }
    }
    changed();
    return true;
}

void Steering::page_left() {
    const std::scoped_lock lock(mutex_);
    if (--pages_ == 0) {
        motion_ = Motion{};
    }
}

void Steering::reached(trace::Nanoseconds time) {
    const std::scoped_lock lock(mutex_);
    time_ = time;
}

Steering::Go Steering::wait_to_go(const std::function<void()>& before_waiting) {
    std::unique_lock lock(mutex_);
    if (held() && before_waiting) {
        lock.unlock();
        before_waiting();
        lock.lock();
    }
    while (held()) {
        changed_.wait_for(lock, SIGNAL_POLL);
    }
    return {.speed = speed_, .epoch = epoch_, .stop = restart_ || interrupted()};
}

bool Steering::take_restart() {
    const std::scoped_lock lock(mutex_);
    const bool asked = restart_;
    restart_ = false;
    return asked;
}

bool Steering::wait_for_restart() {
    std::unique_lock lock(mutex_);
    while (!restart_ && !interrupted()) {
        changed_.wait_for(lock, SIGNAL_POLL);
    }
    const bool asked = restart_ && !interrupted();
    restart_ = false;
    return asked;
}

Motion Steering::motion() const {
    const std::scoped_lock lock(mutex_);
    return motion_;
}

Steering::State Steering::state() const {
    const std::scoped_lock lock(mutex_);
    return {.time = time_, .paused = paused_, .speed = speed_, .pages = pages_};
}

} // namespace serve
