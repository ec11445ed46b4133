#include "serve/page_server.h"

#include "serve/message_limit.h"
#include "serve/messages.h"
#include "serve/origin_check.h"
#include "serve/page_files.h"
#include "tools/errors.h"

#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

namespace serve {
namespace {

constexpr int FORBIDDEN = 403;
constexpr int NOT_FOUND = 404;
constexpr int BAD_REQUEST = 400;
constexpr int CONFLICT = 409;
constexpr int TOO_MANY = 429;
constexpr int UNAVAILABLE = 503;
constexpr std::size_t MAX_MESSAGE = 4096;
constexpr std::chrono::milliseconds STATE_EVERY{100};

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

std::string state_line(const Steering::State& state, RunKind kind) {
    return fmt::format(R"({{"event":"time","t":{},"paused":{},"speed":"{}","steered":{}}})",
                       state.time, state.paused, speed_name(state.speed), kind == RunKind::Steered);
}

} // namespace

struct PageServer::Impl {
    Impl(RunKind kind_, Steering& steering_, EventFeed& feed_, tools::WallClock& clock, Say say_)
        : kind(kind_), steering(steering_), feed(feed_), limit(clock), say(std::move(say_)) {}

    void refuse(httplib::Response& response, int status, const std::string& what,
                const std::string& why) const {
        response.status = status;
        response.set_content(why + "\n", "text/plain; charset=utf-8");
        say("refused " + what + ": " + why);
    }

    httplib::Server::HandlerResponse check_caller(const httplib::Request& request,
                                                  httplib::Response& response) const {
        const std::string host = request.get_header_value("Host");
        const std::string origin = request.get_header_value("Origin");
        const Caller caller{
            .method = request.method,
            .host =
                request.has_header("Host") ? std::optional<std::string_view>(host) : std::nullopt,
            .origin = request.has_header("Origin") ? std::optional<std::string_view>(origin)
                                                   : std::nullopt};
        if (auto why = refusal(caller, port); !why.empty()) {
            refuse(response, FORBIDDEN, request.method + " " + request.path, why);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    // Admits and parses a message, then acts on it; a refusal answers with its reason.
    template <typename Message, typename Act>
    void take(const httplib::Request& request, httplib::Response& response,
              std::variant<Message, std::string> (*parse)(const Fields&), Act act) {
        const std::string what = "POST " + request.path;
        if (!limit.admit()) {
            refuse(response, TOO_MANY, what, "more than 100 messages in a second");
            return;
        }
        if (kind == RunKind::Scenario) {
            refuse(response, CONFLICT, what,
                   "the run follows its scenario: there is nothing to steer");
            return;
        }
        Fields fields;
        httplib::detail::parse_query_text(request.body, fields);
        auto message = parse(fields);
        if (auto* why = std::get_if<std::string>(&message)) {
            refuse(response, BAD_REQUEST, what, *why);
            return;
        }
        act(std::get<Message>(message));
        response.set_content("ok\n", "text/plain; charset=utf-8");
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

    void events(httplib::Response& response) {
        if (!steering.page_joined()) {
            response.status = UNAVAILABLE;
            response.set_content("as many pages as may watch already do\n", "text/plain");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        auto cursor = std::make_shared<uint64_t>(feed.start());
        auto state_at = std::make_shared<std::chrono::steady_clock::time_point>();
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, cursor, state_at](size_t /*offset*/, httplib::DataSink& sink) {
                const EventFeed::Batch batch = feed.read(*cursor, STATE_EVERY);
                *cursor = batch.next;
                std::string out;
                for (const std::string& line : batch.lines) {
                    out += "data: " + line + "\n\n";
                }
                const auto now = std::chrono::steady_clock::now();
                if (now - *state_at >= STATE_EVERY) {
                    *state_at = now;
                    out += "data: " + state_line(steering.state(), kind) + "\n\n";
                }
                return !batch.closed && (out.empty() || sink.write(out.data(), out.size()));
            },
            [this](bool /*success*/) { steering.page_left(); });
    }

    void routes() {
        server.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                return check_caller(request, response);
            });
        server.Get("/events", [this](const httplib::Request& /*request*/,
                                     httplib::Response& response) { events(response); });
        server.Post("/control",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        take<Control>(request, response, parse_control,
                                      [this](const Control& message) { control(message); });
                    });
        server.Post("/motion",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        take<Motion>(request, response, parse_motion,
                                     [this](const Motion& motion) { steering.set_motion(motion); });
                    });
        server.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
            if (const auto file = page_file(request.path)) {
                response.set_content(std::string(file->body), std::string(file->type));
                return;
            }
            response.status = NOT_FOUND;
            response.set_content("no such file\n", "text/plain");
        });
    }

    RunKind kind;
    Steering& steering;
    EventFeed& feed;
    MessageLimit limit;
    Say say;
    httplib::Server server;
    uint16_t port = 0;
    std::atomic<bool> listened = false;
    std::thread thread;
};

PageServer::PageServer(uint16_t port, RunKind kind, Steering& steering, EventFeed& feed,
                       tools::WallClock& clock, Say say)
    : impl_(std::make_unique<Impl>(kind, steering, feed, clock, std::move(say))) {
    impl_->server.set_payload_max_length(MAX_MESSAGE);
    // An idle connection holds one of the server's threads: let it go soon.
    impl_->server.set_keep_alive_timeout(1);
    impl_->routes();
    const int bound = port == 0 ? impl_->server.bind_to_any_port("127.0.0.1")
                                : (impl_->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw tools::WriteError(fmt::format("cannot serve the page on 127.0.0.1:{}", port));
    }
    impl_->port = static_cast<uint16_t>(bound);
    impl_->thread = std::thread([this] {
        impl_->server.listen_after_bind();
        impl_->listened = true;
    });
    // Stopping a server that is not listening yet would leave it to listen for ever.
    while (!impl_->server.is_running() && !impl_->listened) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->say(fmt::format("serving http://127.0.0.1:{}/", impl_->port));
}

PageServer::~PageServer() {
    impl_->feed.close();
    impl_->server.stop();
    impl_->thread.join();
}

uint16_t PageServer::port() const {
    return impl_->port;
}

} // namespace serve
