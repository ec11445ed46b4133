// The chip's clock limits over the whole tree, looked at whenever a clock setting changes: a
// chip set up outside them runs beyond its ratings, named once per broken rule, and runs
// on.
#include "emu/chip.h"
#include "emu/clock_view.h"

namespace emu {

void Chip::check_clock_limits() {
    if (!models_) {
        return; // the models are being built
    }
    const chip::ClockView clocks = clock_view(models_->rcc, models_->pwr, models_->flash);
    for (const std::string& problem : chip::clock_problems(clocks)) {
        warnings_.report(problem);
    }
}

} // namespace emu
