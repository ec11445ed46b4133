// Any bytes as a request to the page's server, past the HTTP library's own parsing: the method,
// the path, header lines up to an empty line, then the body (a form for POST /control and
// /motion), each line ended by a newline. The caller check, the message limit, the form fields
// and the messages either take the request or refuse it with an answer; nothing may escape.
#include "fuzz_target.h"

#include "serve/event_feed.h"
#include "serve/http.h"
#include "serve/page_routes.h"
#include "serve/steering.h"
#include "tools/pacer.h"

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace {

constexpr uint16_t PORT = 8080; // the seeds' Host names it

// Still time: the message limit sees every request in one instant.
class StillClock final : public tools::WallClock {
  public:
    trace::Nanoseconds now() override { return 0; }
    void sleep_until(trace::Nanoseconds /*time*/) override {}
};

std::string_view next_line(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

serve::http::Request request_of(std::string_view text) {
    serve::http::Request request;
    request.method = next_line(text);
    request.path = next_line(text);
    for (std::string_view line = next_line(text); !line.empty(); line = next_line(text)) {
        const std::size_t colon = line.find(':');
        std::string_view value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        while (value.starts_with(' ')) {
            value.remove_prefix(1);
        }
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = text;
    return request;
}

void answer(serve::http::Routes& routes, const serve::http::Request& request) {
    if (routes.check(request)) {
        return;
    }
    serve::http::Reply reply;
    if (request.method == "POST") {
        const auto found = routes.post.find(request.path);
        if (found == routes.post.end()) {
            return;
        }
        reply = found->second(request);
    } else {
        const auto found = routes.get.find(request.path);
        reply = found != routes.get.end() ? found->second(request) : routes.other_get(request);
    }
    if (auto* stream = std::get_if<serve::http::Stream>(&reply)) {
        stream->ended(); // the page leaves at once: its feed would wait on the wall clock
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const volatile std::sig_atomic_t never = 0;
    StillClock clock;
    serve::Steering steering(never);
    serve::EventFeed feed;
    serve::PageRoutes page(serve::RunKind::Steered, steering, feed, clock,
                           [](const std::string& /*said*/) {});
    page.served_on(PORT);
    serve::http::Routes routes = page.routes();
    answer(routes, request_of(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
