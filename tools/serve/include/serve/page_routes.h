// What the page's server answers, without the server: GET of the page's files (a fixed list built
// into the tool; any other path is 404), GET /events (Server-Sent Events: each line of the feed as
// it comes, and every tenth of a second the state: the virtual time reached, paused, the speed),
// POST /control and POST /motion (see messages.h). Callers are checked first (see
// origin_check.h), then the message limit, then the message; a refusal answers with its reason
// and is said, and the run goes on. A run that follows its scenario takes no steering: its pages
// only watch, so POST /control and /motion are refused (409) and the state says so.
#pragma once

#include "serve/event_feed.h"
#include "serve/http.h"
#include "serve/steering.h"
#include "tools/pacer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace serve {

// Whether the pages steer the run, or watch one that follows its scenario.
enum class RunKind { Steered, Scenario };

class PageRoutes {
  public:
    using Say = std::function<void(const std::string&)>;

    PageRoutes(RunKind kind, Steering& steering, EventFeed& feed, tools::WallClock& clock, Say say);
    PageRoutes(const PageRoutes&) = delete;
    PageRoutes& operator=(const PageRoutes&) = delete;
    PageRoutes(PageRoutes&&) = delete;
    PageRoutes& operator=(PageRoutes&&) = delete;
    ~PageRoutes();

    // The port the server listens on, which a caller's Host must name.
    void served_on(uint16_t port);
    // The routes, which refer to this object: it must outlive them.
    http::Routes routes();
    void say(const std::string& text) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace serve
