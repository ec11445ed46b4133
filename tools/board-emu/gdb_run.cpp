#include "gdb_run.h"

#include "emu/gdb/chip_target.h"
#include "emu/gdb/session.h"
#include "emu/gdb/tcp_channel.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/run_end.h"
#include "tools/run_inputs.h"

#include <fmt/core.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace board_emu {
namespace {

std::unique_ptr<emu::gdb::DebuggerPort> listen(uint16_t port) {
    try {
        return std::make_unique<emu::gdb::DebuggerPort>(port);
    } catch (const std::system_error& error) {
        throw tools::InputError(fmt::format("--gdb {}: {}", port, error.what()));
    }
}

// The board and the outputs of one run from reset; a reset of the debugger's builds both anew,
// so that the outputs show the run since the last reset.
class Attempt {
  public:
    Attempt(const tools::RunOptions& options, const tools::BoardOptions& board_options)
        : options_(options), board_options_(board_options) {
        inputs_.push_back(board_options.firmware);
        if (options.scenario) {
            inputs_.push_back(*options.scenario);
        }
        rebuild();
    }

    emu::Chip& rebuild() {
        run_.reset();
        outputs_.reset();
        run_ = std::make_unique<tools::BoardRun>(
            options_, board_options_, tools::load_scenario(options_, [](const std::string& text) {
                tools::say("board-emu", text);
            }));
        outputs_ = std::make_unique<tools::Outputs>(options_, inputs_, "board-emu");
        run_->add_sinks({&outputs_->sink()});
        return run_->chip();
    }
    tools::BoardRun& run() { return *run_; }
    tools::Outputs& outputs() { return *outputs_; }

  private:
    const tools::RunOptions& options_;
    const tools::BoardOptions& board_options_;
    std::vector<std::filesystem::path> inputs_;
    std::unique_ptr<tools::BoardRun> run_;
    std::unique_ptr<tools::Outputs> outputs_;
};

} // namespace

int run_with_gdb(const tools::RunOptions& options, const tools::BoardOptions& board_options,
                 uint16_t port) {
    tools::catch_interrupts();
    auto listener = listen(port);
    Attempt attempt(options, board_options);
    tools::say("board-emu", fmt::format("gdb server listening on 127.0.0.1:{}", listener->port()));

    const auto abandon = [] { return tools::interrupt_signal() != 0; };
    const auto channel = listener->accept(abandon);
    listener.reset(); // one debugger: another is refused at once, not left in the backlog
    emu::gdb::ChipTarget target(
        attempt.run().chip(), attempt.run().length(),
        [&attempt]() -> emu::Chip& { return attempt.rebuild(); },
        tools::is_streamed(options) ? "a streamed scenario cannot start again from 0 s" : "");
    auto end = emu::gdb::SessionEnd::Lost;
    if (channel) {
        emu::gdb::Session session(*channel, target);
        end = session.serve();
    }
    target.remove_all_points();
    const tools::RunReport report =
        end == emu::gdb::SessionEnd::Killed ? attempt.run().end_here() : attempt.run().run_on();
    return tools::end_run("board-emu", attempt.outputs(), report);
}

} // namespace board_emu
