// The page's server, on 127.0.0.1 only, on its own threads, answering as PageRoutes does.
#pragma once

#include "serve/event_feed.h"
#include "serve/http.h"
#include "serve/page_routes.h"
#include "serve/steering.h"
#include "tools/pacer.h"

#include <cstdint>
#include <memory>

namespace serve {

class PageServer {
  public:
    using Say = PageRoutes::Say;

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
    EventFeed& feed_;
    PageRoutes routes_;
    std::unique_ptr<http::Server> server_;
    uint16_t port_ = 0;
};

} // namespace serve
