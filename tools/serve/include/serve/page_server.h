// The page's server, on 127.0.0.1 only, on its own threads: GET of the page's files (a fixed
// list built into the tool; any other path is 404), GET /events (Server-Sent Events: each line
// of the feed as it comes, and every tenth of a second the state: the virtual time reached,
// paused, the speed), POST /control and POST /motion (see messages.h). Callers are checked first
// (see origin_check.h), then the message limit, then the message; a refusal answers with its
// reason and is said, and the run goes on. A run that follows its scenario takes no steering: its
// pages only watch, so POST /control and /motion are refused (409) and the state says so.
#pragma once

#include "serve/event_feed.h"
#include "serve/steering.h"
#include "tools/pacer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace serve {

// Whether the pages steer the run, or watch one that follows its scenario.
enum class RunKind { Steered, Scenario };

class PageServer {
  public:
    using Say = std::function<void(const std::string&)>;

    // Listens on `port` (0: any free one); WriteError when it cannot be had.
    PageServer(uint16_t port, RunKind kind, Steering& steering, EventFeed& feed,
               tools::WallClock& clock, Say say);
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;
    PageServer(PageServer&&) = delete;
    PageServer& operator=(PageServer&&) = delete;
    // Closes the feed and stops serving.
    ~PageServer();

    [[nodiscard]] uint16_t port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace serve
