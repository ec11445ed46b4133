#include "serve/page_routes.h"

#include "serve/form_fields.h"
#include "serve/http.h"
#include "serve/message_limit.h"
#include "serve/messages.h"
#include "serve/origin_check.h"
#include "serve/page_files.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <utility>
#include <variant>

namespace serve {
namespace {

constexpr int FORBIDDEN = 403;
constexpr int NOT_FOUND = 404;
constexpr int BAD_REQUEST = 400;
constexpr int CONFLICT = 409;
constexpr int LENGTH_REQUIRED = 411;
constexpr int TOO_MANY = 429;
constexpr int UNAVAILABLE = 503;
constexpr std::chrono::milliseconds STATE_EVERY{100};
constexpr const char* TEXT = "text/plain; charset=utf-8";

const char* speed_name(Speed speed) {
    switch (speed) {
    case Speed::RealTime:
        return "1";
    case Speed::TenTimes:
        return "10";
    case Speed::Max:
        break;
    }
    return "max";
}

// No other page may frame this one, and this one runs only its own files.
const http::Headers SECURITY_HEADERS{
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy",
     "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; form-action 'none'; "
     "base-uri 'none'"},
    {"X-Content-Type-Options", "nosniff"},
};

std::string state_line(const Steering::State& state, RunKind kind) {
    return fmt::format(R"({{"event":"time","t":{},"paused":{},"speed":"{}","steered":{}}})",
                       state.time, state.paused, speed_name(state.speed), kind == RunKind::Steered);
}

} // namespace

struct PageRoutes::Impl {
    Impl(RunKind kind_, Steering& steering_, EventFeed& feed_, tools::WallClock& clock, Say say_)
        : kind(kind_), steering(steering_), feed(feed_), limit(clock), say(std::move(say_)) {}

    [[nodiscard]] http::Answer refuse(int status, const std::string& what,
                                      const std::string& why) const {
        say("refused " + what + ": " + why);
        return {.status = status, .type = TEXT, .body = why + "\n"};
    }

    [[nodiscard]] std::optional<http::Answer> check_caller(const http::Request& request) const {
        const Caller caller{.method = request.method,
                            .host = http::header(request, "Host"),
                            .origin = http::header(request, "Origin"),
                            .fetch_site = http::header(request, "Sec-Fetch-Site")};
        if (auto why = refusal(caller, port); !why.empty()) {
            return refuse(FORBIDDEN, request.method + " " + request.path, why);
        }
        // Only a body of a stated length is bounded before it is read: the page never sends
        // another, and a chunked one would be read whole, however long.
        if (http::header(request, "Transfer-Encoding")) {
            return refuse(LENGTH_REQUIRED, request.method + " " + request.path,
                          "a body must state its length (Content-Length)");
        }
        return std::nullopt;
    }

    // Admits and parses a message, then acts on it; a refusal answers with its reason.
    template <typename Message, typename Act>
    http::Answer take(const http::Request& request,
                      std::variant<Message, std::string> (*parse)(const Fields&), Act act) {
        const std::string what = "POST " + request.path;
        if (!limit.admit()) {
            return refuse(TOO_MANY, what, "more than 100 messages in a second");
        }
        if (kind == RunKind::Scenario) {
            return refuse(CONFLICT, what,
                          "the run follows its scenario: there is nothing to steer");
        }
        auto message = parse(form_fields(request.body));
        if (auto* why = std::get_if<std::string>(&message)) {
            return refuse(BAD_REQUEST, what, *why);
        }
        act(std::get<Message>(message));
        return {.type = TEXT, .body = "ok\n"};
    }

    void control(const Control& message) const {
        switch (message.action) {
        case Control::Action::Pause:
            steering.pause();
            break;
        case Control::Action::Resume:
            steering.resume();
            break;
        case Control::Action::Restart:
            steering.restart();
            break;
        case Control::Action::SetSpeed:
            steering.set_speed(message.speed);
            break;
        }
    }

    // The feed's lines from its start, and the state every STATE_EVERY, until the feed closes.
    std::optional<std::string> next_events(uint64_t& cursor,
                                           std::chrono::steady_clock::time_point& state_at) {
        const EventFeed::Batch batch = feed.read(cursor, STATE_EVERY);
        if (batch.closed) {
            return std::nullopt;
        }
        cursor = batch.next;
        std::string out;
        for (const std::string& line : batch.lines) {
            out += "data: " + line + "\n\n";
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - state_at >= STATE_EVERY) {
            state_at = now;
            out += "data: " + state_line(steering.state(), kind) + "\n\n";
        }
        return out;
    }

    http::Reply events() {
        if (!steering.page_joined()) {
            return http::Answer{.status = UNAVAILABLE,
                                .type = "text/plain",
                                .body = "as many pages as may watch already do\n"};
        }
        return http::Stream{.type = "text/event-stream",
                            .headers = {{"Cache-Control", "no-store"}},
                            .next =
                                [this, cursor = feed.start(),
                                 state_at = std::chrono::steady_clock::time_point()]() mutable {
                                    return next_events(cursor, state_at);
                                },
                            .ended = [this] { steering.page_left(); }};
    }

    static http::Reply file(const http::Request& request) {
        if (const auto found = page_file(request.path)) {
            return http::Answer{.type = std::string(found->type), .body = std::string(found->body)};
        }
        return http::Answer{.status = NOT_FOUND, .type = "text/plain", .body = "no such file\n"};
    }

    http::Routes routes() {
        return {.check = [this](const http::Request& request) { return check_caller(request); },
                .get = {{"/events", [this](const http::Request& /*request*/) { return events(); }}},
                .other_get = file,
                .post = {{"/control",
                          [this](const http::Request& request) -> http::Reply {
                              return take<Control>(
                                  request, parse_control,
                                  [this](const Control& message) { control(message); });
                          }},
                         {"/motion",
                          [this](const http::Request& request) -> http::Reply {
                              return take<Motion>(
                                  request, parse_motion,
                                  [this](const Motion& motion) { steering.set_motion(motion); });
                          }}},
                .always = SECURITY_HEADERS};
    }

    RunKind kind;
    Steering& steering;
    EventFeed& feed;
    MessageLimit limit;
    Say say;
    uint16_t port = 0;
};

PageRoutes::PageRoutes(RunKind kind, Steering& steering, EventFeed& feed, tools::WallClock& clock,
                       Say say)
    : impl_(std::make_unique<Impl>(kind, steering, feed, clock, std::move(say))) {}

PageRoutes::~PageRoutes() = default;

void PageRoutes::served_on(uint16_t port) {
    impl_->port = port;
}

http::Routes PageRoutes::routes() {
    return impl_->routes();
}

void PageRoutes::say(const std::string& text) const {
    impl_->say(text);
}

} // namespace serve
