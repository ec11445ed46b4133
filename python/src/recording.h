// A run's events as the module hands them to Python: each kind in a table of its own, in rows
// that numpy takes as they are, and the order of them all, so that expectations can be checked
// after the run by giving them the events again.
#pragma once

#include "trace/sink.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace motion_py {

// A byte sent, with the firmware's rates and mapping state just before it.
struct ByteRow {
    int64_t time_ns;
    uint8_t value;
    uint64_t bit_period_ps;
    float gx;
    float gy;
    float gz;
    int16_t newzval;
    int16_t newyval;
    int16_t movFB;
    int16_t movLR;
    int16_t BV;
};

struct LevelRow {
    int64_t time_ns;
    uint8_t level;
};

// The rest band as the firmware holds it, at a PA8 edge.
struct BandRow {
    int64_t time_ns;
    int16_t min_z;
    int16_t max_z;
    int16_t min_y;
    int16_t max_y;
};

// A halt (where) or a reset (why).
struct Mark {
    int64_t time_ns;
    std::string what;
};

// A row of the event log: pa8 and tx with their level or byte, halt and reset with their text.
struct LogRow {
    int64_t time_ns;
    std::string_view signal;
    std::variant<int, std::string_view> value;
};

class Recording final : public trace::Sink {
  public:
    void pa8(trace::Nanoseconds time, bool level) override;
    void band(trace::Nanoseconds time, const trace::Band& band) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void i2c(const trace::I2cEvent& event) override;
    void i2c_events(std::span<const trace::I2cEvent> events) override;
    void variables(trace::Nanoseconds time, const trace::Variables& vars) override;
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override { end_ = time; }

    // Every event again, in the order the run told them, then the end.
    void replay(trace::Sink& sink) const;
    // The event log's rows, in its order; the texts live as long as the recording.
    [[nodiscard]] std::vector<LogRow> log_rows() const;

    [[nodiscard]] const std::vector<ByteRow>& bytes() const { return bytes_; }
    [[nodiscard]] const std::vector<LevelRow>& pa8_levels() const { return levels_; }
    [[nodiscard]] const std::vector<BandRow>& bands() const { return bands_; }
    [[nodiscard]] const std::vector<trace::I2cEvent>& bus() const { return bus_; }
    [[nodiscard]] const std::vector<Mark>& halts() const { return halts_; }
    [[nodiscard]] const std::vector<Mark>& resets() const { return resets_; }
    [[nodiscard]] trace::Nanoseconds end_time() const { return end_; }

  private:
    enum class Kind : uint8_t { Pa8, Band, Tx, I2c, Variables, Halt, Reset };
    struct Told {
        Kind kind;
        uint32_t index; // in its kind's table
    };

    void told(Kind kind, std::size_t index);

    std::vector<Told> order_;
    std::vector<ByteRow> bytes_;
    std::vector<LevelRow> levels_;
    std::vector<BandRow> bands_;
    std::vector<trace::I2cEvent> bus_;
    std::vector<std::pair<trace::Nanoseconds, trace::Variables>> states_;
    std::vector<Mark> halts_;
    std::vector<Mark> resets_;
    trace::Variables last_state_{};
    trace::Nanoseconds end_ = 0;
};

} // namespace motion_py
