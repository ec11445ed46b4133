#include "recording.h"

#include <limits>
#include <stdexcept>

namespace motion_py {

void Recording::told(Kind kind, std::size_t index) {
    if (index > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("a run of more events than a recording holds");
    }
    order_.push_back({kind, static_cast<uint32_t>(index)});
}

void Recording::pa8(trace::Nanoseconds time, bool level) {
    told(Kind::Pa8, levels_.size());
    levels_.push_back({time, static_cast<uint8_t>(level ? 1 : 0)});
}

void Recording::band(trace::Nanoseconds time, const trace::Band& band) {
    told(Kind::Band, bands_.size());
    bands_.push_back({time, band.min_z, band.max_z, band.min_y, band.max_y});
}

void Recording::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) {
    told(Kind::Tx, bytes_.size());
    const trace::Variables& v = last_state_;
    bytes_.push_back(
        {time, byte, bit_period, v.gx, v.gy, v.gz, v.newzval, v.newyval, v.movFB, v.movLR, v.BV});
}

void Recording::i2c(const trace::I2cEvent& event) {
    told(Kind::I2c, bus_.size());
    bus_.push_back(event);
}

void Recording::i2c_events(std::span<const trace::I2cEvent> events) {
    for (const trace::I2cEvent& event : events) {
        i2c(event);
    }
}

void Recording::variables(trace::Nanoseconds time, const trace::Variables& vars) {
    told(Kind::Variables, states_.size());
    states_.emplace_back(time, vars);
    last_state_ = vars;
}

void Recording::halt(trace::Nanoseconds time, std::string_view function) {
    told(Kind::Halt, halts_.size());
    halts_.push_back({time, std::string(function)});
}

void Recording::reset(trace::Nanoseconds time, std::string_view cause) {
    told(Kind::Reset, resets_.size());
    resets_.push_back({time, std::string(cause)});
}

void Recording::replay(trace::Sink& sink) const {
    for (const auto [kind, index] : order_) {
        switch (kind) {
        case Kind::Pa8:
            sink.pa8(levels_[index].time_ns, levels_[index].level != 0);
            break;
        case Kind::Band: {
            const BandRow& row = bands_[index];
            sink.band(row.time_ns, {row.min_z, row.max_z, row.min_y, row.max_y});
            break;
        }
        case Kind::Tx:
            sink.tx(bytes_[index].time_ns, bytes_[index].value, bytes_[index].bit_period_ps);
            break;
        case Kind::I2c:
            sink.i2c(bus_[index]);
            break;
        case Kind::Variables:
            sink.variables(states_[index].first, states_[index].second);
            break;
        case Kind::Halt:
            sink.halt(halts_[index].time_ns, halts_[index].what);
            break;
        case Kind::Reset:
            sink.reset(resets_[index].time_ns, resets_[index].what);
            break;
        }
    }
    sink.end(end_);
}

std::vector<LogRow> Recording::log_rows() const {
    std::vector<LogRow> rows;
    for (const auto [kind, index] : order_) {
        switch (kind) {
        case Kind::Pa8:
            rows.push_back({levels_[index].time_ns, "pa8", levels_[index].level});
            break;
        case Kind::Tx:
            rows.push_back({bytes_[index].time_ns, "tx", bytes_[index].value});
            break;
        case Kind::Halt:
            rows.push_back({halts_[index].time_ns, "halt", std::string_view(halts_[index].what)});
            break;
        case Kind::Reset:
            rows.push_back(
                {resets_[index].time_ns, "reset", std::string_view(resets_[index].what)});
            break;
        case Kind::Band:
        case Kind::I2c:
        case Kind::Variables:
            break;
        }
    }
    return rows;
}

} // namespace motion_py
