// Rows of the event log, written as they come.
#include <trace/event_log.h>

namespace trace {

EventLog::EventLog(std::ostream& out) : out_(out) {
    out_ << "time_ns,signal,value\n";
}

void EventLog::pa8(Nanoseconds time, bool level) {
    out_ << time << ",pa8," << (level ? 1 : 0) << '\n';
}

void EventLog::tx(Nanoseconds time, uint8_t byte, Picoseconds /*bit_period*/) {
    out_ << time << ",tx," << static_cast<unsigned>(byte) << '\n';
}

void EventLog::halt(Nanoseconds time, std::string_view function) {
    out_ << time << ",halt," << function << '\n';
}

void EventLog::reset(Nanoseconds time, std::string_view cause) {
    out_ << time << ",reset," << cause << '\n';
}

void EventLog::end(Nanoseconds /*time*/) {
    out_.flush();
}

} // namespace trace
