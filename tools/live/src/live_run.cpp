/*
 * Sets up the live side of a run from its options: the pacer, then the radio line on a terminal or
 * over TCP, with notes on standard error where the combination may surprise. The caller gets the
 * pacer and the sinks separately.
 */
#include "tools/live_run.h"

#include "tools/errors.h"
#include "tools/pty_line.h"
#include "tools/tcp_serial.h"

#include <fmt/format.h>

namespace tools {

LiveRun::LiveRun(const RunOptions& options, const std::string& tool) : tool_(tool) {
    const auto tell = [tool](const std::string& text) { say(tool, text); };
    if (options.realtime && *options.realtime > 0.0) {
        // The pacer keeps a reference to clock_, so the clock must outlive it.
        pacer_.emplace(clock_, *options.realtime, tell);
    }
    if (options.serial && !pacer_ && !page_steers(options)) {
        tell("--serial without a pace: the run goes as fast as it can and its line ends with it, "
             "so a reader may see none of its bytes; add --realtime to read them live");
    }
    if (options.serial && options.serial->kind == LiveLine::Kind::Pty) {
        serial_ = std::make_unique<PtyLine>(tell);
    } else if (options.serial) {
        serial_ = std::make_unique<TcpSerial>(options.serial->port, tell);
    }
    // A pacer exists only if realtime has a value, so reading it here is sound.
    if (serial_ && pacer_ && *options.realtime != 1.0) {
        tell(fmt::format("the radio line runs {0:g} times as fast as a board's: motion-monitor "
                         "--pace {0:g} takes its times back to the board's",
                         *options.realtime));
    }
}

void LiveRun::await_motion(const devices::MotionScenario& motion) const {
    if (!pacer_ || !motion.is_streamed()) {
        return;
    }
    // The rates are not needed; asking for them at time 0 makes the stream read its first row.
    say(tool_, "waiting for the motion's first row; the paced run starts with it");
    (void)motion.rates(0);
}

std::vector<trace::Sink*> LiveRun::sinks(trace::Sink& outputs) {
    std::vector<trace::Sink*> all;
    if (serial_) {
        all.push_back(serial_.get());
    }
    all.push_back(&outputs);
    return all;
}

} // namespace tools
