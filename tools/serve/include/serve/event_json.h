// A run's events as the page reads them: one JSON object per event, with its virtual time `t`
// in nanoseconds, into the feed: pa8, band, tx (the byte), variables (the rates and the mapping
// state), halt, reset and end. The I2C traffic stays out: the page shows what the firmware did
// with it.
#pragma once

#include "serve/event_feed.h"
#include "trace/sink.h"

#include <string>
#include <string_view>

namespace serve {

class EventJson final : public trace::Sink {
  public:
    explicit EventJson(EventFeed& feed) : feed_(feed) {}

    void pa8(trace::Nanoseconds time, bool level) override;
    void band(trace::Nanoseconds time, const trace::Band& band) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void variables(trace::Nanoseconds time, const trace::Variables& vars) override;
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override;

  private:
    EventFeed& feed_;
};

} // namespace serve
