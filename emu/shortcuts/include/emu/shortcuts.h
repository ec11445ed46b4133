// The emulator's speed shortcuts, each with its own switch. None changes an event: a run gives
// the same events, memory and cycle count with any of them on or off.
#pragma once

namespace emu {

struct Shortcuts {
    // Rounds of a loop that waits for an event are skipped up to it, as is a sleep in WFI.
    bool idle_skipping = true;
    // The ticks of a delay on the SysTick count are done many at once.
    bool tick_folding = true;
    // A wait and a short handler run outside the engine, in an interpreter of a Thumb subset.
    bool interpreter = true;

    static constexpr Shortcuts none() {
        return {.idle_skipping = false, .tick_folding = false, .interpreter = false};
    }
    bool operator==(const Shortcuts&) const = default;
};

} // namespace emu
