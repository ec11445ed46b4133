#include "tools/steady_clock.h"

#include <ctime>

namespace tools {
namespace {

constexpr trace::Nanoseconds NS_PER_S = 1'000'000'000;

} // namespace

trace::Nanoseconds SteadyClock::now() {
    timespec time{};
    (void)clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<trace::Nanoseconds>(time.tv_sec) * NS_PER_S + time.tv_nsec;
}

// One absolute sleep: a signal ends it early, so that an interrupted run ends without waiting.
void SteadyClock::sleep_until(trace::Nanoseconds time) {
    const timespec until{.tv_sec = static_cast<time_t>(time / NS_PER_S),
                         .tv_nsec = static_cast<long>(time % NS_PER_S)};
    (void)clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

} // namespace tools
