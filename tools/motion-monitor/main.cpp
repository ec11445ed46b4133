// motion-monitor: listens on the radio line of a board, real or emulated, and shows its bytes
// as the tools' summary shows them, then the statistics that tell whether the board is healthy.
#include "monitor/clock.h"
#include "monitor/link.h"
#include "monitor/monitor.h"
#include "tools/command_line.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/numbers.h"
#include "tools/output_file.h"
#include "trace/event_log.h"

#include <CLI/CLI.hpp>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace {

// How often a wait for bytes looks whether a signal came.
constexpr int POLL_MS = 100;

constexpr double MIN_PACE = 1e-3;
constexpr double MAX_PACE = 1e6;

struct Options {
    std::string device;
    std::optional<std::filesystem::path> log;
    double pace = 1.0; // the line's pace against a board's: a run's --realtime factor
};

// A pace, as the tools' --realtime takes it: from a thousandth to a million.
void parse_pace(const std::string& text, double& pace) {
    const auto value = tools::finite_number(text);
    if (!value || *value < MIN_PACE || *value > MAX_PACE) {
        throw CLI::ValidationError("--pace",
                                   "not a factor between 0.001 and 1e6: " + tools::one_line(text));
    }
    pace = *value;
}

// Where the person's lines go, checked after every write, so that a monitor whose output has
// gone stops with the reason instead of listening on unseen.
struct Lines {
    std::ostream& out;
    const char* name;

    template <typename Write> void write(const Write& write) const {
        errno = 0;
        write();
        if (!out) {
            throw tools::WriteError(std::string("cannot write ") + name + ": " +
                                    std::generic_category().message(errno != 0 ? errno : EIO));
        }
    }
};

// Reads until the other end closes or hangs up, or a signal comes.
void listen(const monitor::Link& link, monitor::Monitor& monitor, const Lines& lines) {
    std::array<uint8_t, 256> buffer{};
    while (tools::interrupt_signal() == 0) {
        pollfd ready{.fd = link.fd(), .events = POLLIN, .revents = 0};
        const int polled = ::poll(&ready, 1, POLL_MS);
        if (polled <= 0) {
            if (polled < 0 && errno != EINTR) {
                throw std::system_error(errno, std::generic_category(), "poll");
            }
            continue;
        }
        const ssize_t got = ::read(link.fd(), buffer.data(), buffer.size());
        if (got > 0) {
            lines.write([&] { monitor.receive(buffer.data(), static_cast<std::size_t>(got)); });
        } else if (got == 0 || errno == EIO || errno == ECONNRESET) {
            return; // the end of input, a terminal whose other side has gone, a peer that left
        } else if (errno != EINTR && errno != EAGAIN) {
            throw tools::InputError("cannot read " + link.description() + ": " +
                                    std::generic_category().message(errno));
        }
    }
}

int run(const Options& options) {
    tools::catch_interrupts();
    const monitor::Link link(options.device,
                             [](const std::string& text) { tools::say("motion-monitor", text); });
    std::unique_ptr<tools::OutputFile> log_file;
    std::unique_ptr<trace::EventLog> log;
    if (options.log) {
        log_file = std::make_unique<tools::OutputFile>(*options.log);
        log = std::make_unique<trace::EventLog>(log_file->stream());
    }
    // The log takes standard output when it is named `-`; the person's lines then go to
    // standard error.
    const Lines lines = options.log && tools::is_standard_output(*options.log)
                            ? Lines{std::cerr, "standard error"}
                            : Lines{std::cout, "standard output"};
    tools::say("motion-monitor", "listening on " + link.description() + "; Ctrl-C ends");
    if (link.kept()) {
        tools::say("motion-monitor", "bytes kept before are timed as they are read, so the "
                                     "periods are not the line's");
    }
    const monitor::SteadyClock wall;
    const monitor::PacedClock clock(wall, options.pace);
    monitor::Monitor monitor(clock, lines.out, log.get());
    listen(link, monitor, lines);
    lines.write([&] { monitor.finish(tools::interrupt_signal()); });
    if (log_file) {
        log_file->finish();
        log_file->put_in_place();
    }
    const int signal = tools::interrupt_signal();
    return signal != 0 ? 128 + signal : 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    return tools::run_tool(
        "motion-monitor",
        "Shows the command bytes a board sends on its radio line (9600 8N1) and, at Ctrl-C or the "
        "end of input, the statistics of the link.",
        argc, argv,
        [&options](CLI::App& app) {
            app.add_option("DEVICE", options.device,
                           "a serial device (/dev/ttyUSB0); tcp:HOST:PORT on a loopback host, or "
                           "tcp:PORT on 127.0.0.1, waited for until it listens; or bytes kept "
                           "before: a file, or - for standard input")
                ->required();
            app.add_option_function<std::string>(
                   "--pace",
                   [&options](const std::string& text) { parse_pace(text, options.pace); },
                   "the line comes FACTOR times as fast as a board's (a run's --realtime "
                   "FACTOR): its times are taken back to the board's (default 1)")
                ->option_text("FACTOR");
            app.add_option("--log", options.log,
                           "write the event log (CSV, tx rows, ns since the first byte) to FILE, - "
                           "for standard output (default: none)")
                ->option_text("FILE");
        },
        [&options] { return run(options); });
}
