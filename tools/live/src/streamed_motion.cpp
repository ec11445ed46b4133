#include "tools/streamed_motion.h"

#include "tools/interrupt.h"

#include <utility>

namespace tools {

StreamedMotion::StreamedMotion(std::string name, std::unique_ptr<std::streambuf> input, Say say)
    : name_(std::move(name)), input_(std::move(input)), reader_(*input_, std::nullopt),
      say_(std::move(say)) {}

std::optional<devices::MotionScenario::Row> StreamedMotion::next() {
    if (!input_) {
        return std::nullopt;
    }
    try {
        if (auto row = reader_.next()) {
            return row;
        }
        end("ended after line " + std::to_string(reader_.line_no()));
    } catch (const devices::ScenarioError& error) {
        end(std::string(error.what()) + "; closed, taken as the end of the motion");
    }
    return std::nullopt;
}

// Once a run is interrupted its input ends without a word: the summary says why.
void StreamedMotion::end(const std::string& why) {
    input_.reset();
    if (say_ && interrupt_signal() == 0) {
        say_(name_ + ": " + why + "; the last rates hold");
    }
}

} // namespace tools
