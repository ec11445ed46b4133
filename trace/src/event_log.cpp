// Rows of the event log, gathered as they come and handed to the stream in large pieces.
#include <trace/event_log.h>

namespace trace {

EventLog::EventLog(std::ostream& out) : out_(out), text_(out) {
    text_.put("time_ns,signal,value\n");
}

void EventLog::pa8(Nanoseconds time, bool level) {
    put_time(time);
    text_.put(level ? ",pa8,1\n" : ",pa8,0\n");
}

void EventLog::tx(Nanoseconds time, uint8_t byte, Picoseconds /*bit_period*/) {
    put_time(time);
    text_.put(",tx,");
    text_.put_decimal(byte);
    text_.put('\n');
}

void EventLog::halt(Nanoseconds time, std::string_view function) {
    row(time, ",halt,", function);
}

void EventLog::reset(Nanoseconds time, std::string_view cause) {
    row(time, ",reset,", cause);
}

void EventLog::end(Nanoseconds /*time*/) {
    text_.flush();
    out_.flush();
}

// Virtual time, counted from reset, is never negative.
void EventLog::put_time(Nanoseconds time) {
    text_.put_decimal(static_cast<uint64_t>(time));
}

void EventLog::row(Nanoseconds time, std::string_view signal, std::string_view value) {
    put_time(time);
    text_.put(signal);
    text_.put(value);
    text_.put('\n');
}

} // namespace trace
