#include "serve/page_server.h"

#include "serve/http.h"
#include "serve/http_module.h"
#include "tools/errors.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <utility>

namespace serve {
namespace {

constexpr std::size_t MAX_MESSAGE = 4096;
// An idle connection holds one of the server's threads: let it go soon.
constexpr std::chrono::seconds IDLE_FOR{1};

} // namespace

PageServer::PageServer(uint16_t port, RunKind kind, Steering& steering, EventFeed& feed,
                       tools::WallClock& clock, Say say)
    : feed_(feed), routes_(kind, steering, feed, clock, std::move(say)),
      server_(make_http_server(routes_.routes(), {.max_body = MAX_MESSAGE, .idle_for = IDLE_FOR})) {
    const std::optional<uint16_t> bound = server_->bind(port);
    if (!bound) {
        throw tools::WriteError(fmt::format("cannot serve the page on 127.0.0.1:{}", port));
    }
    port_ = *bound;
    routes_.served_on(port_);
    server_->start();
    routes_.say(fmt::format("serving http://127.0.0.1:{}/", port_));
}

PageServer::~PageServer() {
    feed_.close();
    server_->stop();
}

uint16_t PageServer::port() const {
    return port_;
}

} // namespace serve
