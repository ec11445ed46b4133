// A run of the firmware image on the emulated board, as board-emu makes it: the scenario and the
// image from the options, the sensor on the board unless there is none, the chip's faults, and
// the events, with what the firmware probe adds, to the sinks. The inputs are read when the run
// is built, so that a bad one is refused before any output is opened.
#pragma once

#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "elf/line_table.h"
#include "emu/board.h"
#include "tools/fanout.h"
#include "tools/firmware_probe.h"
#include "tools/pacer.h"
#include "tools/run_options.h"
#include "tools/run_report.h"
#include "tools/runner.h"
#include "tools/sensor_on_bus.h"
#include "trace/sink.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

class BoardRun final : public Runner {
  public:
    // Told after each emulated second (`ended` false) and once when the run ends (true): the
    // time reached and the run's length.
    using Progress =
        std::function<void(trace::Nanoseconds reached, trace::Nanoseconds length, bool ended)>;

    // Reads the scenario the options name and the image; InputError when one cannot be used.
    BoardRun(const RunOptions& options, const BoardOptions& board_options);
    // The same with the motion given, whatever scenario the options name.
    BoardRun(const RunOptions& options, const BoardOptions& board_options,
             devices::MotionScenario scenario);
    BoardRun(const BoardRun&) = delete;
    BoardRun& operator=(const BoardRun&) = delete;
    BoardRun(BoardRun&&) = delete;
    BoardRun& operator=(BoardRun&&) = delete;
    ~BoardRun() override;

    RunReport run(const std::vector<trace::Sink*>& sinks) override;
    // Its events before any sink sees them, and the emulated time between them in steps of a
    // millisecond.
    void pace_with(Pace& pace) override { pacer_ = &pace; }
    void end_on(const volatile std::sig_atomic_t& request) override { end_request_ = &request; }
    // Tells `progress` how far the run has got.
    void show_progress(Progress progress) { progress_ = std::move(progress); }

    [[nodiscard]] trace::Nanoseconds length() const override { return length_; }
    [[nodiscard]] const devices::MotionScenario& motion() const override {
        return sensor_.part().scenario();
    }

    // The same in parts, for a run that a debugger drives in between: the sinks added, the
    // chip run by the debugger, then the run taken on from where it is (or ended where it is),
    // the sinks ended. Once.
    void add_sinks(const std::vector<trace::Sink*>& sinks);
    [[nodiscard]] emu::Chip& chip() { return board_->chip(); }
    RunReport run_on();
    RunReport end_here();

  private:
    class ImageMemory;

    RunReport finish(const emu::RunResult& result);

    trace::Nanoseconds length_;
    SensorOnBus sensor_;
    std::unique_ptr<emu::Board> board_;
    std::unique_ptr<ImageMemory> memory_;
    std::vector<std::string> probe_warnings_;
    Fanout sinks_;
    FirmwareProbe probe_;
    Pace* pacer_ = nullptr;
    Progress progress_;
    std::optional<elf::LineTable> lines_;          // the image's, when its coverage is written
    std::optional<std::filesystem::path> profile_; // where its profile is written
    std::string name_;                             // the image's file name
    const volatile std::sig_atomic_t* end_request_;
};

} // namespace tools
