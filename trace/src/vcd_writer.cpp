// VCD output. Changes are queued in time order, because a byte's later edges are known before
// the calls that follow it; a change is written once no later call can come before it.
#include <trace/vcd_writer.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>

namespace trace {
namespace {

constexpr Picoseconds PS_PER_NS = 1'000;
constexpr Picoseconds PS_PER_TICK = 100'000;
static_assert(DecimalCounter::MOST_WRITTEN + 2 <= TextBuffer::PIECE, "a timestamp line fits");
// Written changes kept before the queue's front is moved down.
constexpr std::size_t COMPACT_AT = 1024;
// PA8 before its first drive; unequal to every level, so the first drive is always written.
constexpr float UNDRIVEN = std::numeric_limits<float>::quiet_NaN();

constexpr std::array<std::string_view, 12> NAMES{"USART2_TX", "PA8",   "I2C1_SCL", "I2C1_SDA",
                                                 "gx",        "gy",    "gz",       "newzval",
                                                 "newyval",   "movFB", "movLR",    "BV"};
constexpr std::size_t WIRE_COUNT = 4;

char identifier(std::size_t signal) {
    return static_cast<char>('!' + signal);
}

int64_t to_ticks(Picoseconds time) {
    return static_cast<int64_t>((time + PS_PER_TICK / 2) / PS_PER_TICK);
}

Picoseconds to_ps(Nanoseconds time) {
    return static_cast<Picoseconds>(time) * PS_PER_NS;
}

} // namespace

VcdWriter::VcdWriter(std::ostream& out) : out_(out), text_(out) {
    current_.fill(0.0F);
    current_[Tx] = 1.0F;
    current_[Pa8] = UNDRIVEN;
    current_[Scl] = 1.0F;
    current_[Sda] = 1.0F;
    write_header();
}

void VcdWriter::write_header() {
    text_.put("$version motion transmitter trace $end\n$timescale 100ns $end\n");
    text_.put("$scope module board $end\n");
    for (std::size_t s = 0; s < Count; ++s) {
        if (s == WIRE_COUNT) {
            text_.put("$upscope $end\n$scope module firmware $end\n");
        }
        text_.put(s < WIRE_COUNT ? "$var wire 1 " : "$var real 64 ");
        text_.put(identifier(s));
        text_.put(' ');
        text_.put(NAMES.at(s));
        text_.put(" $end\n");
    }
    text_.put("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n");
    for (std::size_t s = 0; s < Count; ++s) {
        text_.end_piece(put_value(text_.begin_piece(), static_cast<Signal>(s), current_.at(s)));
    }
    text_.put("$end\n");
}

void VcdWriter::pa8(Nanoseconds time, bool level) {
    flush_before(time);
    schedule_bit(to_ps(time), Pa8, level);
}

void VcdWriter::tx(Nanoseconds time, uint8_t byte, Picoseconds bit_period) {
    flush_before(time);
    const Picoseconds start = to_ps(time);
    schedule_bit(start, Tx, false);
    for (unsigned bit = 0; bit < 8; ++bit) {
        schedule_bit(start + (bit + 1) * bit_period, Tx,
                     ((static_cast<unsigned>(byte) >> bit) & 1U) != 0);
    }
    schedule_bit(start + 9 * bit_period, Tx, true);
    busy_until_ = std::max(busy_until_, start + 10 * bit_period);
}

void VcdWriter::i2c(const I2cEvent& event) {
    if (event.scl_period != 0) {
        scl_period_ = event.scl_period;
        max_scl_period_ = std::max(max_scl_period_, event.scl_period);
    }
    flush_before(event.time);
    const Picoseconds time = to_ps(event.time);
    switch (event.kind) {
    case I2cEvent::Kind::Start:
    case I2cEvent::Kind::Restart:
        if (in_transaction_) {
            i2c_condition(time, true, false);
        } else {
            schedule_bit(time, Sda, false);
        }
        in_transaction_ = true;
        i2c_free_ = time;
        break;
    case I2cEvent::Kind::Byte:
        i2c_byte(event);
        break;
    case I2cEvent::Kind::Stop:
        i2c_condition(time, false, true);
        in_transaction_ = false;
        i2c_free_ = time;
        break;
    }
}

void VcdWriter::variables(Nanoseconds time, const Variables& vars) {
    flush_before(time);
    const Picoseconds at = to_ps(time);
    schedule(at, Gx, vars.gx);
    schedule(at, Gy, vars.gy);
    schedule(at, Gz, vars.gz);
    schedule(at, NewZ, vars.newzval);
    schedule(at, NewY, vars.newyval);
    schedule(at, MovFb, vars.movFB);
    schedule(at, MovLr, vars.movLR);
    schedule(at, Bv, vars.BV);
}

void VcdWriter::end(Nanoseconds time) {
    write_before(std::numeric_limits<Picoseconds>::max());
    text_.end_piece(write_staged(text_.begin_piece(), staged_tick_, staged_mask_));
    staged_mask_ = 0;
    const auto written = static_cast<Ticks>(written_tick_.value());
    const Ticks last = std::max({to_ticks(to_ps(time)), to_ticks(busy_until_), written + 1});
    written_tick_.set(static_cast<uint64_t>(last));
    write_timestamp();
    text_.flush();
    out_.flush();
}

void VcdWriter::schedule(Picoseconds time, Signal signal, float value) {
    if (pending_.size() == pending_head_ || pending_.back().time <= time) {
        pending_.push_back({time, signal, value}); // in order, the common case
        return;
    }
    insert_in_order({time, signal, value});
}

void VcdWriter::insert_in_order(const Change& change) {
    const Picoseconds time = change.time;
    std::size_t at = pending_.size();
    while (at > pending_head_ && pending_[at - 1].time > time) {
        --at;
    }
    pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(at), change);
}

void VcdWriter::schedule_bit(Picoseconds time, Signal signal, bool level) {
    schedule(time, signal, level ? 1.0F : 0.0F);
}

// The set-up of a repeated start or a stop: SCL low, SDA to `sda_before`, SCL high, then the
// SDA edge at `time` that makes the condition.
void VcdWriter::i2c_condition(Picoseconds time, bool sda_before, bool sda_after) {
    const Picoseconds setup_start = std::max(i2c_free_, time - std::min(time, scl_period_));
    const Picoseconds setup = time - setup_start;
    schedule_bit(setup_start, Scl, false);
    schedule_bit(setup_start + setup / 4, Sda, sda_before);
    schedule_bit(setup_start + setup / 2, Scl, true);
    schedule_bit(time, Sda, sda_after);
}

// SDA is scheduled only where it changes within the byte: nothing else moves SDA while the
// byte is clocked out, so a level repeated would not be written anyway. The byte's changes, in
// time order, join the queue together when they all come after it, as they mostly do.
void VcdWriter::i2c_byte(const I2cEvent& event) {
    const Picoseconds period = event.scl_period;
    const Picoseconds low = event.scl_low != 0 ? event.scl_low : period / 2;
    const Picoseconds start = to_ps(event.time);
    std::array<Change, std::size_t{3} * 9> edges; // three per slot at most, written before read
    std::size_t count = 0;
    bool sda = false;
    for (unsigned slot = 0; slot < 9; ++slot) {
        const bool level = slot < 8 ? ((event.value >> (7 - slot)) & 1U) != 0 : !event.ack;
        const Picoseconds begin = start + slot * period;
        edges.at(count++) = {begin, Scl, 0.0F};
        if (slot == 0 || level != sda) {
            edges.at(count++) = {begin + low / 2, Sda, level ? 1.0F : 0.0F};
            sda = level;
        }
        edges.at(count++) = {begin + low, Scl, 1.0F};
    }
    if (pending_.size() == pending_head_ || pending_.back().time <= start) {
        pending_.insert(pending_.end(), edges.begin(),
                        edges.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        for (std::size_t n = 0; n < count; ++n) {
            schedule(edges.at(n).time, edges.at(n).signal, edges.at(n).value);
        }
    }
    i2c_free_ = start + 9 * period;
    busy_until_ = std::max(busy_until_, i2c_free_);
}

// Writes every change that no later call can precede: calls come in time order, and only the
// set-up of an I2C condition reaches back, by at most one SCL period.
void VcdWriter::flush_before(Nanoseconds time) {
    const Picoseconds now = to_ps(time);
    if (now <= max_scl_period_) {
        return;
    }
    write_before(now - max_scl_period_);
}

// The queue's end, the staged tick and the mask are kept in locals, and the text in a local
// pointer: the text written on the way could otherwise be taken to change them.
void VcdWriter::write_before(Picoseconds horizon) {
    const Change* change = pending_.data() + pending_head_;
    const Change* const last = pending_.data() + pending_.size();
    Ticks staged_tick = staged_tick_;
    uint32_t staged_mask = staged_mask_;
    char* out = text_.begin_piece();
    for (; change != last && change->time < horizon; ++change) {
        const Ticks tick = std::max(to_ticks(change->time), staged_tick);
        if (tick != staged_tick) {
            out = write_staged(out, staged_tick, staged_mask);
            staged_mask = 0;
            staged_tick = tick;
        }
        if (staged_mask == 0) {
            change = write_alone(change, last, horizon, staged_tick, out);
        }
        staged_.at(change->signal) = change->value;
        staged_mask |= 1U << change->signal;
    }
    text_.end_piece(out);
    staged_tick_ = staged_tick;
    staged_mask_ = staged_mask;
    pending_head_ = static_cast<std::size_t>(change - pending_.data());
    if (pending_head_ == pending_.size()) {
        pending_.clear();
        pending_head_ = 0;
    } else if (pending_head_ > COMPACT_AT) {
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(pending_head_));
        pending_head_ = 0;
    }
}

// Writes the changes from `change` on that are alone at their ticks, the common case, without
// staging them, `tick` being the first one's; the first change not written, which is staged at
// `tick` then: one that shares its tick with the next, or the last before `horizon`.
const VcdWriter::Change* VcdWriter::write_alone(const Change* change, const Change* last,
                                                Picoseconds horizon, Ticks& tick, char*& out) {
    for (const Change* next = change + 1; next != last && next->time < horizon; ++next) {
        const Ticks next_tick = std::max(to_ticks(next->time), tick);
        if (next_tick == tick) {
            break;
        }
        out = write_change(out, tick, change->signal, change->value);
        change = next;
        tick = next_tick;
    }
    return change;
}

void VcdWriter::write_timestamp() {
    text_.end_piece(put_timestamp(text_.begin_piece()));
}

// The signals of `mask` at `tick`, in signal order.
char* VcdWriter::write_staged(char* out, Ticks tick, uint32_t mask) {
    for (; mask != 0; mask &= mask - 1U) {
        const auto signal = static_cast<Signal>(std::countr_zero(mask));
        out = write_change(out, tick, signal, staged_.at(signal));
    }
    return out;
}

// The value of `signal` at `tick`, unless it is the value written last. It and the two below
// are inline: they run once per line of the trace.
inline char* VcdWriter::write_change(char* out, Ticks tick, Signal signal, float value) {
    if (value == current_.at(signal)) {
        return out;
    }
    current_.at(signal) = value;
    out = text_.next_piece(out);
    if (static_cast<uint64_t>(tick) != written_tick_.value()) {
        written_tick_.set(static_cast<uint64_t>(tick));
        out = put_timestamp(out);
    }
    return put_value(out, signal, value);
}

// A timestamp line and a value line are written at `out` in a piece of the buffer; the end of
// what was written.
inline char* VcdWriter::put_timestamp(char* out) const {
    *out = '#';
    out = written_tick_.write(out + 1);
    *out = '\n';
    return out + 1;
}

inline char* VcdWriter::put_value(char* out, Signal signal, float value) {
    if (signal < WIRE_COUNT) {
        out[0] = std::isnan(value) ? 'z' : (value != 0.0F ? '1' : '0');
        out[1] = identifier(signal);
        out[2] = '\n';
        return out + 3;
    }
    *out = 'r';
    out = std::to_chars(out + 1, out + TextBuffer::PIECE - 3, value).ptr;
    out[0] = ' ';
    out[1] = identifier(signal);
    out[2] = '\n';
    return out + 3;
}

} // namespace trace
