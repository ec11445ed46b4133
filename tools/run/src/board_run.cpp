#include "tools/board_run.h"

#include "tools/coverage_report.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/profile_report.h"
#include "tools/run_inputs.h"

#include <algorithm>
#include <utility>

namespace tools {
namespace {

constexpr trace::Nanoseconds PROGRESS_STEP = 1'000'000'000;
constexpr trace::Nanoseconds PACED_STEP = 1'000'000;

std::unique_ptr<emu::Board> load_board(const BoardOptions& options) {
    try {
        return std::make_unique<emu::Board>(
            emu::load_image(options.firmware, options.load_address));
    } catch (const elf::Error& error) {
        throw InputError(error.what());
    }
}

} // namespace

// The image's globals: found by symbol, read from the emulated memory.
class BoardRun::ImageMemory final : public FirmwareMemory {
  public:
    explicit ImageMemory(const emu::Chip& chip) : chip_(chip) {}

    [[nodiscard]] std::optional<Address> find(std::string_view name,
                                              size_t /*size*/) const override {
        const auto symbol = chip_.image().symbol(name);
        if (!symbol || symbol->function) {
            return std::nullopt;
        }
        return symbol->address();
    }
    bool read(Address address, void* out, size_t size) const override {
        return chip_.read_memory(static_cast<uint32_t>(address), out, size);
    }

  private:
    const emu::Chip& chip_;
};

BoardRun::BoardRun(const RunOptions& options, const BoardOptions& board_options)
    : BoardRun(options, board_options, load_scenario(options)) {}

BoardRun::BoardRun(const RunOptions& options, const BoardOptions& board_options,
                   devices::MotionScenario scenario)
    : length_(run_length(options, scenario)), sensor_(options, std::move(scenario)),
      board_(load_board(board_options)), memory_(std::make_unique<ImageMemory>(board_->chip())),
      probe_(
          *memory_, [this](const std::string& text) { probe_warnings_.push_back(text); }, sinks_),
      end_request_(&interrupt_signal()) {
    if (!options.no_sensor) {
        board_->attach_sensor(sensor_.target(), sensor_address(options));
    }
    board_->chip().set_faults({.pll_never_locks = options.pll_never_locks,
                               .pllsai1_never_locks = options.pllsai1_never_locks,
                               .i2c_bus_stuck = options.i2c_bus_stuck});
    board_->chip().set_shortcuts({.idle_skipping = !board_options.no_idle_skipping,
                                  .tick_folding = !options.no_tick_folding,
                                  .interpreter = !board_options.no_interpreter});
    board_->add_sink(probe_);
    board_->add_sink(sinks_);
    if (options.coverage) {
        try {
            lines_ = elf::read_line_table(board_options.firmware);
        } catch (const elf::Error& error) {
            throw InputError("--coverage: " + std::string(error.what()));
        }
        (void)board_->chip().count_execution();
    }
    if (options.profile) {
        profile_ = *options.profile;
        (void)board_->chip().count_execution(true);
    }
    name_ = board_options.firmware.filename().string();
}

BoardRun::~BoardRun() = default;

RunReport BoardRun::run(const std::vector<trace::Sink*>& sinks) {
    add_sinks(sinks);
    return run_on();
}

// The pacer first, so that every event waits for its wall time before any output sees it.
void BoardRun::add_sinks(const std::vector<trace::Sink*>& sinks) {
    if (pacer_ != nullptr) {
        sinks_.add(*pacer_);
    }
    for (trace::Sink* sink : sinks) {
        sinks_.add(*sink);
    }
}

// Runs from where the chip is in steps of one emulated second (a millisecond when paced), so
// that a long run can show how far it has got each second and an interrupt ends it where it has
// got to.
RunReport BoardRun::run_on() {
    if (pacer_ != nullptr) {
        pacer_->reach(board_->chip().now()); // a steered run waits here for its first page
    }
    if (*end_request_ != 0) {
        return end_here(); // asked to end before it went on: no step is run
    }
    const trace::Nanoseconds step = pacer_ != nullptr ? PACED_STEP : PROGRESS_STEP;
    emu::RunResult result{};
    const trace::Nanoseconds first = (board_->chip().now() / step + 1) * step;
    for (trace::Nanoseconds until = std::min(first, length_);;
         until = std::min(until + step, length_)) {
        result = board_->run_until(until);
        if (pacer_ != nullptr) {
            pacer_->reach(result.time);
        }
        if (progress_ && (until % PROGRESS_STEP == 0 || until == length_)) {
            progress_(until, length_, false);
        }
        if (result.halt || until == length_ || *end_request_ != 0) {
            break;
        }
    }
    return finish(result);
}

RunReport BoardRun::end_here() {
    return finish(board_->run_until(board_->chip().now()));
}

RunReport BoardRun::finish(const emu::RunResult& result) {
    if (progress_) {
        progress_(result.time, length_, true);
    }
    sinks_.end(result.time);
    RunReport report{.time = result.time,
                     .halted_in = std::nullopt,
                     .warnings = probe_warnings_,
                     .not_shown = probe_.absent(),
                     .clipping = sensor_.part().clipping(),
                     .faults = sensor_.faults(),
                     .interrupted_by = interrupt_signal(),
                     .write_coverage = {},
                     .write_profile = {},
                     .profile_line = std::nullopt};
    if (result.halt) {
        report.halted_in = result.halt->name();
    }
    report.warnings.insert(report.warnings.end(), sensor_.part().unmodelled().begin(),
                           sensor_.part().unmodelled().end());
    const auto& chip_warnings = board_->chip().warnings();
    report.warnings.insert(report.warnings.end(), chip_warnings.begin(), chip_warnings.end());
    if (lines_) {
        report.write_coverage = [this](std::ostream& out) {
            write_lcov(out, "board_emu", *lines_, *board_->chip().execution_counts());
        };
    }
    if (profile_) {
        const emu::Chip& chip = board_->chip();
        report.profile_line = profile_line({.cycles = result.cycles,
                                            .waited = chip.waited(),
                                            .core_hz = chip.state().sysclk_hz,
                                            .longest_waiter = chip.longest_wait().number,
                                            .longest_wait_ns = chip.longest_wait().nanoseconds});
        report.write_profile = [this](std::ostream& out) {
            const emu::Chip& profiled = board_->chip();
            write_profile(out, *profile_, *profiled.execution_counts()->stacks(), profiled.image(),
                          "board-emu " + name_);
        };
    }
    return report;
}

} // namespace tools
