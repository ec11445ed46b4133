#include "support/recorded_run.h"

namespace support {

Recording run_main_until(sim::Nanoseconds end) {
    Recorder recorder;
    sim::add_sink(recorder);
    sim::set_run_end(end);
    try {
        firmware_main();
    } catch (const sim::Stopped&) {
        // The end of the run or a halt; the recorder has seen it.
    }
    sim::remove_sink(recorder);
    return recorder;
}

} // namespace support
