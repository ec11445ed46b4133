// The motion the user makes: true angular rates over time, read from a scenario CSV file whole,
// or streamed: rows pulled from a source only as the times asked for need them.
#pragma once

#include <devices/i2c_target.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace devices {

// Angular rates in degrees per second.
struct Rates {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const Rates&, const Rates&) = default;
};

// A scenario file was rejected. `line()` is the 1-based line at fault (0 when the file could not
// be opened); the message names the line and what is wrong, quoting at most a short excerpt.
class ScenarioError : public std::runtime_error {
  public:
    ScenarioError(uint64_t line, const std::string& what);
    [[nodiscard]] uint64_t line() const { return line_; }

  private:
    uint64_t line_;
};

class MotionScenario {
  public:
    struct Row {
        Nanoseconds time;
        Rates rates;
        // The part's white noise from this row on, a standard deviation in deg/s on each axis of
        // each sample (a page steering the run sets it; a scenario file never does).
        double noise_dps = 0.0;
    };

    // Where a streamed scenario's rows come from, in increasing time; nullopt at its end, for
    // good. It may wait for a row (a live producer): the run that asks waits with it.
    class RowSource {
      public:
        RowSource() = default;
        RowSource(const RowSource&) = delete;
        RowSource& operator=(const RowSource&) = delete;
        RowSource(RowSource&&) = delete;
        RowSource& operator=(RowSource&&) = delete;
        virtual ~RowSource() = default;
        virtual std::optional<Row> next() = 0;
    };

    // A scenario without rows: at rest for ever.
    MotionScenario() = default;
    // Rows pulled from `source` as rates() needs them. Times asked for must not go back by more
    // than a row: only the rows around the latest time asked for are kept.
    static MotionScenario streamed(std::unique_ptr<RowSource> source);

    // Limits that keep an endless or binary input from being read for ever.
    static constexpr std::size_t MAX_LINE_LENGTH = 4096;      // bytes, without the newline
    static constexpr uint64_t MAX_INPUT_BYTES = 64ULL << 20U; // 64 MiB

    // Reads the CSV format: header `t_s,gx_dps,gy_dps,gz_dps`, then one row per line, times in
    // seconds since reset, strictly increasing. Lines starting with `#` and blank lines are
    // skipped; a UTF-8 byte order mark and CRLF line ends are accepted. Throws ScenarioError for
    // a malformed input or one beyond the limits above.
    static MotionScenario parse(std::istream& in);
    // As parse, from a file, a FIFO or a character device (read as a stream, with the same
    // limits); the message starts with the file name.
    static MotionScenario load(const std::filesystem::path& file);

    // The rates at `t`: 0 before the first row, linear between rows, the last row's after it.
    // A streamed scenario first pulls rows up to the first at or after `t`, or to its end.
    [[nodiscard]] Rates rates(Nanoseconds t) const;
    // The noise of the row in force at `t`.
    [[nodiscard]] double noise_dps(Nanoseconds t) const;

    // The rates from `t` on, as far as the next row: their value at t, their change per second
    // and where the next row begins (none after the last row).
    struct Segment {
        Rates at;
        Rates per_second;
        std::optional<Nanoseconds> until;
    };
    [[nodiscard]] Segment segment(Nanoseconds t) const;

    // Every row; of a streamed scenario, those kept.
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }
    // True for a streamed scenario, whose last row is known only once its stream has ended.
    [[nodiscard]] bool is_streamed() const { return streamed_; }

  private:
    explicit MotionScenario(std::vector<Row> rows) : rows_(std::move(rows)) {}
    void pull_until(Nanoseconds t) const;
    using RowIt = std::vector<Row>::const_iterator;
    // The first row after `t`, a stream's rows pulled as far as it first.
    [[nodiscard]] RowIt row_after(Nanoseconds t) const;

    // A streamed scenario's source and rows change as times are asked for; what it shows is
    // the same as if every row had been read first.
    mutable std::vector<Row> rows_;
    mutable std::unique_ptr<RowSource> source_;
    bool streamed_ = false;
};

} // namespace devices
