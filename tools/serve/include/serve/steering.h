// What the pages ask of a served run, shared between the server's threads and the run: paused or
// going, at which pace, whether to start again from reset, the motion the sensor is to feel, and
// how many pages watch. The run waits here while it is paused or no page watches, so that
// virtual time stands still then.
#pragma once

#include "devices/motion_scenario.h"
#include "trace/sink.h"

#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>

namespace serve {

enum class Speed { RealTime, TenTimes, Max };

// The motion a page asks for: rates about each axis, and on each of them a bias added and noise
// of that standard deviation, all in °/s.
struct Motion {
    devices::Rates rates;
    double noise = 0.0;
    double bias = 0.0;
    friend bool operator==(const Motion&, const Motion&) = default;
};

class Steering {
  public:
    // How many pages may watch at once.
    static constexpr unsigned MAX_PAGES = 4;

    // What the run is to do next: go on at `speed`, with its wall clock taken afresh whenever
    // `epoch` changes (a resume, a new speed, a page after none), or stop.
    struct Go {
        Speed speed;
        uint64_t epoch;
        bool stop;
    };

    struct State {
        trace::Nanoseconds time; // the virtual time the run has reached
        bool paused;
        Speed speed;
        unsigned pages;
    };

    // Waits give up once `*interrupt` is non-zero (a signal).
    explicit Steering(const volatile std::sig_atomic_t& interrupt);

    // From the pages.
    void pause();
    void resume();
    void set_speed(Speed speed);
    void restart();
    void set_motion(const Motion& motion);
    // False when MAX_PAGES already watch. A page that leaves last takes its motion with it.
    bool page_joined();
    void page_left();

    // From the run: the time it has reached, then whether and how it goes on, waiting while it
    // is paused or no page watches; `before_waiting`, when given, is called (unlocked) first when
    // it is to wait.
    void reached(trace::Nanoseconds time);
    Go wait_to_go(const std::function<void()>& before_waiting = {});
    // True once when a restart was asked for since the last call.
    bool take_restart();
    // After a run's end: waits for a restart (true) or a signal (false).
    bool wait_for_restart();

    [[nodiscard]] Motion motion() const;
    [[nodiscard]] State state() const;

  private:
    [[nodiscard]] bool interrupted() const { return *interrupt_ != 0; }
    // With the lock held: whether the run is held back (paused, or no page watches).
    [[nodiscard]] bool held() const {
        return !restart_ && (paused_ || pages_ == 0) && !interrupted();
    }
    void changed();

    const volatile std::sig_atomic_t* interrupt_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    trace::Nanoseconds time_ = 0;
    bool paused_ = false;
    Speed speed_ = Speed::RealTime;
    unsigned pages_ = 0;
    bool restart_ = false;
    uint64_t epoch_ = 0;
    Motion motion_;
};

} // namespace serve
