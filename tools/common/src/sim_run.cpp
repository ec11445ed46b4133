#include "tools/sim_run.h"

#include "main.h"
#include "sim/sim.h"
#include "tools/fanout.h"
#include "tools/firmware_globals.h"
#include "tools/firmware_probe.h"
#include "tools/interrupt.h"
#include "tools/run_inputs.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

int firmware_main(); // the firmware's main, renamed for the host build

namespace tools {
namespace {

// The firmware's globals in this process, read where they are.
class SimMemory final : public FirmwareMemory {
  public:
    [[nodiscard]] std::optional<Address> find(std::string_view name, size_t size) const override {
        for (size_t n = 0; n < globals_.size(); ++n) {
            if (globals_.at(n).name == name && globals_.at(n).size == size) {
                return n;
            }
        }
        return std::nullopt;
    }
    bool read(Address address, void* out, size_t size) const override {
        std::memcpy(out, globals_.at(address).place, size);
        return true;
    }

  private:
    struct Global {
        std::string_view name;
        const void* place;
        size_t size;
    };
    template <typename T> static Global global(std::string_view name, const T& value) {
        return {name, &value, sizeof value};
    }

    std::array<Global, 12> globals_{global("min_zval", min_zval),
                                    global("max_zval", max_zval),
                                    global("min_yval", min_yval),
                                    global("max_yval", max_yval),
                                    global("Gx", Gx),
                                    global("Gy", Gy),
                                    global("Gz", Gz),
                                    global("newzval", newzval),
                                    global("newyval", newyval),
                                    global("movFB", movFB),
                                    global("movLR", movLR),
                                    global("BV", BV)};
};

void set_faults(const RunOptions& options) {
    sim::faults().pll_never_locks = options.pll_never_locks;
    sim::faults().pllsai1_never_locks = options.pllsai1_never_locks;
    sim::faults().i2c_bus_busy = options.i2c_bus_stuck;
}

} // namespace

SimRun::SimRun(const RunOptions& options) : SimRun(options, load_scenario(options)) {}

SimRun::SimRun(const RunOptions& options, devices::MotionScenario scenario)
    : options_(options), sensor_(std::move(scenario), options.whoami) {}

RunReport SimRun::run(const std::vector<trace::Sink*>& sinks) {
    sim::reset();
    restore_firmware_globals();
    set_faults(options_);
    if (!options_.no_sensor) {
        sim::attach_i2c1_device(devices::Mpu6050::BUS_ADDRESS, sensor_);
    }
    Fanout fanout;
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
    sim::set_run_end(run_length(options_));
    sim::end_on_request(&interrupt_signal());
    try {
        firmware_main();
    } catch (const sim::Halted& halted) {
        report.time = halted.time();
        report.halted_in = halted.function();
    } catch (const sim::Stopped& stopped) {
        report.time = stopped.time(); // the run ended; the sinks have been told
    }
    sim::reset();
    report.interrupted_by = interrupt_signal();
    return report;
}

} // namespace tools
