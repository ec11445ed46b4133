// The waveform trace: a VCD file (100 ns timescale) with the pins at bit level, USART2_TX, PA8,
// I2C1_SCL and I2C1_SDA, and the firmware variables, readable by GTKWave and PulseView and
// decodable by sigrok's uart and i2c decoders.
//
// - USART2_TX idles high; a byte is a low start bit, 8 data bits LSB first and a high stop bit,
//   each edge placed at its exact picosecond time rounded to the timescale.
// - PA8 is undriven (z) until its first drive.
// - I2C: a Start at `time` lowers SDA while SCL is high; a Byte clocks 9 SCL periods from `time`
//   (SCL low for the first half of each, SDA changing a quarter period in, data MSB first and
//   then the acknowledge, low for ACK); a Stop at `time` raises SDA while SCL is high. A repeated
//   Start or a Stop first brings SCL low and SDA to the opposite level in the time between the
//   end of the last byte and `time`, at most one SCL period; give it at least half a period.
// - The variables are `real` vars, also the integer ones: sigrok's VCD input (libsigrok 0.5)
//   stops reading at the first multi-bit vector value, while it skips real values.
// A value given for time 0 is the signal's value at reset, not an edge. Values are written only
// when they change; the file ends with a timestamp at end(), or after the last frame or byte
// when that ends later.
#pragma once

#include <trace/decimal_counter.h>
#include <trace/sink.h>
#include <trace/text_buffer.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace trace {

class VcdWriter final : public Sink {
  public:
    // Writes the declarations and the initial values at once.
    explicit VcdWriter(std::ostream& out);

    void pa8(Nanoseconds time, bool level) override;
    void tx(Nanoseconds time, uint8_t byte, Picoseconds bit_period) override;
    void i2c(const I2cEvent& event) override;
    void variables(Nanoseconds time, const Variables& vars) override;
    void end(Nanoseconds time) override;
    // Hands the text gathered so far to the stream, for a reader that follows the run.
    void hand_over() { text_.flush(); }

  private:
    enum Signal : uint8_t { Tx, Pa8, Scl, Sda, Gx, Gy, Gz, NewZ, NewY, MovFb, MovLr, Bv, Count };
    using Ticks = int64_t;
    // A value a signal takes at a moment, in picoseconds since reset.
    struct Change {
        Picoseconds time;
        Signal signal;
        float value;
    };

    void write_header();
    void schedule(Picoseconds time, Signal signal, float value);
    void insert_in_order(const Change& change);
    void schedule_bit(Picoseconds time, Signal signal, bool level);
    void i2c_condition(Picoseconds time, bool sda_before, bool sda_after);
    void i2c_byte(const I2cEvent& event);
    void flush_before(Nanoseconds time);
    void write_before(Picoseconds horizon);
    void write_timestamp();
    char* write_staged(char* out, Ticks tick, uint32_t mask);
    const Change* write_alone(const Change* change, const Change* last, Picoseconds horizon,
                              Ticks& tick, char*& out);
    char* write_change(char* out, Ticks tick, Signal signal, float value);
    char* put_timestamp(char* out) const;
    static char* put_value(char* out, Signal signal, float value);

    std::ostream& out_;
    TextBuffer text_;
    // From pending_head_ on, in time order, changes of the same time in the order they were
    // scheduled. Most arrive in order or a few places from the end (before a frame's later
    // bits), so insertion is cheap.
    std::vector<Change> pending_;
    std::size_t pending_head_ = 0;
    std::array<float, Count> current_{};
    std::array<float, Count> staged_{};
    uint32_t staged_mask_ = 0; // the signals with a staged value, one bit each
    Ticks staged_tick_ = 0;
    DecimalCounter written_tick_; // the last timestamp written
    // I2C: whether a transaction is open, where the last byte or condition ended and the SCL
    // period seen last and at most (the look-back of a condition's set-up edges).
    bool in_transaction_ = false;
    Picoseconds i2c_free_ = 0;
    Picoseconds scl_period_ = 0;
    Picoseconds max_scl_period_ = 0;
    // The end of the last UART frame or I2C byte, which the trace must cover.
    Picoseconds busy_until_ = 0;
};

} // namespace trace
