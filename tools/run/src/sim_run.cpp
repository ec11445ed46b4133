#include "tools/sim_run.h"

#include "sim/sim.h"
#include "tools/fanout.h"
#include "tools/firmware_globals.h"
#include "tools/firmware_probe.h"
#include "tools/interrupt.h"
#include "tools/run_inputs.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

int firmware_main(); // the firmware's main, renamed for the host build

namespace tools {
namespace {

// The firmware's globals in this process, read where they are; an address is a global's place in
// the list of the firmware's globals.
class SimMemory final : public FirmwareMemory {
  public:
    [[nodiscard]] std::optional<Address> find(std::string_view name, size_t size) const override {
        const auto& globals = firmware_globals();
        for (size_t n = 0; n < globals.size(); ++n) {
            if (globals[n].name == name && globals[n].size == size) {
                return n;
            }
        }
        return std::nullopt;
    }
    bool read(Address address, void* out, size_t size) const override {
        std::memcpy(out, place(address, size), size);
        return true;
    }
    [[nodiscard]] const void* place(Address address, size_t /*size*/) const override {
        return firmware_globals().at(address).place;
    }
};

void set_faults(const RunOptions& options) {
    sim::faults().pll_never_locks = options.pll_never_locks;
    sim::faults().pllsai1_never_locks = options.pllsai1_never_locks;
    sim::faults().i2c_bus_busy = options.i2c_bus_stuck;
}

} // namespace

SimRun::SimRun(const RunOptions& options) : SimRun(options, load_scenario(options)) {}

SimRun::SimRun(const RunOptions& options, devices::MotionScenario scenario)
    : options_(options), length_(run_length(options, scenario)),
      sensor_(options, std::move(scenario)), end_request_(&interrupt_signal()) {}

RunReport SimRun::run(const std::vector<trace::Sink*>& sinks) {
    sim::reset();
    // The firmware's SysTick_Handler is HAL_IncTick alone: its ticks may be counted in bulk.
    sim::set_tick_only_counts(!options_.no_tick_folding);
    restore_firmware_globals();
    set_faults(options_);
    if (!options_.no_sensor) {
        sim::attach_i2c1_device(sensor_address(options_), sensor_.target());
    }
    Fanout fanout;
    if (pacer_ != nullptr) {
        fanout.add(*pacer_);
    }
    for (trace::Sink* sink : sinks) {
        fanout.add(*sink);
    }
    const SimMemory memory;
    RunReport report{};
    FirmwareProbe probe(
        memory, [&report](const std::string& text) { report.warnings.push_back(text); }, fanout);
    report.not_shown = probe.absent();
    sim::add_sink(probe);
    sim::add_sink(fanout);
    sim::set_run_end(length_);
    sim::end_on_request(end_request_);
    if (pacer_ != nullptr) {
        pacer_->reach(0); // a steered run waits here for its first page
    }
    try {
        firmware_main();
    } catch (const sim::Halted& halted) {
        report.time = halted.time();
        report.halted_in = halted.function();
    } catch (const sim::Stopped& stopped) {
        report.time = stopped.time(); // the run ended; the sinks have been told
    }
    report.clipping = sensor_.part().clipping();
    report.faults = sensor_.faults();
    report.warnings.insert(report.warnings.end(), sensor_.part().unmodelled().begin(),
                           sensor_.part().unmodelled().end());
    const auto& chip_warnings = sim::warnings();
    report.warnings.insert(report.warnings.end(), chip_warnings.begin(), chip_warnings.end());
    sim::reset();
    report.interrupted_by = interrupt_signal();
    return report;
}

} // namespace tools
