// What the sensor did, as the bus shows it to the host: whether it gave the expected identity
// and took its configuration, answered with another identity, never answered, or failed the
// sample reads of the control loop. Decoded from the run's I2C events, so that a missing sensor
// no longer looks like one at rest.
#pragma once

#include "trace/sink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tools {

class SensorReport final : public trace::Sink {
  public:
    void pa8(trace::Nanoseconds time, bool level) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    // A byte, the most frequent event, is taken here; a condition elsewhere.
    void i2c(const trace::I2cEvent& event) override {
        if (event.kind != trace::I2cEvent::Kind::Byte) {
            condition(event);
        } else if (in_transaction_) {
            add_byte(transaction_, {event.value, event.ack});
        }
    }

    // One phrase, or two joined by "; ": "identified and configured", "answered with a foreign
    // identity (0xNN), left unconfigured", "never answered (N NACKs)", "sample reads failed (N)"
    // (": nothing on the bus" when no transfer ever started), or "not addressed" when the
    // firmware never used the bus. N counts the control loop's rounds without a whole sample.
    [[nodiscard]] std::string describe() const;

  private:
    // What a transaction's decoding needs of one of its bytes.
    struct Byte {
        uint8_t value = 0;
        bool ack = false;
    };
    // Of the transaction under way: the first bytes (address, register, data), and the address
    // byte after the last repeated start with the byte that follows it; nothing else is kept.
    struct Transaction {
        std::array<Byte, 3> head{};
        Byte reread{};
        Byte reread_data{};
        std::size_t bytes = 0;
        std::optional<std::size_t> restart_at;
    };

    static void add_byte(Transaction& t, Byte byte) {
        const std::size_t at = t.bytes++;
        if (at < t.head.size()) {
            t.head.at(at) = byte;
        }
        if (t.restart_at && at == *t.restart_at) {
            t.reread = byte;
        } else if (t.restart_at && at == *t.restart_at + 1) {
            t.reread_data = byte;
        }
    }
    void condition(const trace::I2cEvent& event);
    void end_transaction();
    void take(const Transaction& t);

    Transaction transaction_;
    bool in_transaction_ = false;
    bool addressed_ = false;
    std::optional<uint8_t> identity_;
    bool configured_ = false;
    uint64_t nacks_ = 0;
    bool sample_read_ = false; // since the last byte the control loop sent, or calibration's end
    bool looping_ = false;     // calibration is over: each byte follows one sample read
    uint64_t failed_reads_ = 0;
};

} // namespace tools
