#include "serve/message_limit.h"

namespace serve {

bool MessageLimit::admit() {
    const std::scoped_lock lock(mutex_);
    const trace::Nanoseconds now = clock_.now();
    while (!taken_.empty() && now - taken_.front() >= WINDOW) {
        taken_.pop_front();
    }
    if (taken_.size() == LIMIT) {
        return false;
    }
    taken_.push_back(now);
    return true;
}

} // namespace serve
