// The page's HTTP server on cpp-httplib: the module the tools load for --serve (see
// serve/http.h). It holds no logic of the page: it hands each request to the routes and writes
// back what they answer.
#include "serve/http.h"

#include <httplib.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>

namespace serve::http {
namespace {

Request request_of(const httplib::Request& request) {
    return {.method = request.method,
            .path = request.path,
            .headers = Headers(request.headers.begin(), request.headers.end()),
            .body = request.body};
}

void answer(const Answer& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.set_header(name, value);
    }
    response.set_content(answer.body, answer.type);
}

void stream(Stream stream, httplib::Response& response) {
    for (const auto& [name, value] : stream.headers) {
        response.set_header(name, value);
    }
    // Held once for the whole answer, however often the library copies its callbacks.
    const auto held = std::make_shared<Stream>(std::move(stream));
    response.set_chunked_content_provider(
        held->type,
        [held](size_t /*offset*/, httplib::DataSink& sink) {
            const std::optional<std::string> chunk = held->next();
            return chunk && (chunk->empty() || sink.write(chunk->data(), chunk->size()));
        },
        [held](bool /*success*/) { held->ended(); });
}

void reply(Reply reply, httplib::Response& response) {
    if (auto* streamed = std::get_if<Stream>(&reply)) {
        stream(std::move(*streamed), response);
        return;
    }
    answer(std::get<Answer>(reply), response);
}

httplib::Server::Handler route(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& request,
                                          httplib::Response& response) {
        reply(handler(request_of(request)), response);
    };
}

// The library's routes are patterns: a path stands for itself alone.
std::string pattern_of(const std::string& path) {
    static const std::regex SPECIAL(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(path, SPECIAL, R"(\$&)");
}

class HttplibServer final : public Server {
  public:
    HttplibServer(Routes routes, const Limits& limits) : check_(std::move(routes.check)) {
        server_.set_default_headers(httplib::Headers(routes.always.begin(), routes.always.end()));
        server_.set_payload_max_length(limits.max_body);
        server_.set_keep_alive_timeout(limits.idle_for.count());
        server_.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                const std::optional<Answer> refusal = check_(request_of(request));
                if (!refusal) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                answer(*refusal, response);
                return httplib::Server::HandlerResponse::Handled;
            });
        for (auto& [path, handler] : routes.get) {
            server_.Get(pattern_of(path), route(std::move(handler)));
        }
        for (auto& [path, handler] : routes.post) {
            server_.Post(pattern_of(path), route(std::move(handler)));
        }
        server_.Get(".*", route(std::move(routes.other_get)));
    }
    HttplibServer(const HttplibServer&) = delete;
    HttplibServer& operator=(const HttplibServer&) = delete;
    HttplibServer(HttplibServer&&) = delete;
    HttplibServer& operator=(HttplibServer&&) = delete;
    ~HttplibServer() override { stop(); }

    std::optional<uint16_t> bind(uint16_t port) override {
        const int bound = port == 0 ? server_.bind_to_any_port("127.0.0.1")
                                    : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound <= 0) {
            return std::nullopt;
        }
        return static_cast<uint16_t>(bound);
    }

    // The server's thread, and the library's workers it starts, begin with every signal blocked
    // (the caller's mask is put back): a signal goes to a thread of the run's own, which sees
    // it, and never to a worker asleep for good (where ThreadSanitizer holds it back).
    void start() override {
        sigset_t all{};
        sigset_t before{};
        sigfillset(&all);
        (void)pthread_sigmask(SIG_BLOCK, &all, &before);
        try {
            thread_ = std::thread([this] {
                server_.listen_after_bind();
                listened_ = true;
            });
        } catch (...) {
            (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
            throw;
        }
        (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
        // Stopping a server that is not listening yet would leave it to listen for ever.
        while (!server_.is_running() && !listened_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void stop() override {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

  private:
    std::function<std::optional<Answer>(const Request&)> check_;
    httplib::Server server_;
    std::atomic<bool> listened_ = false;
    std::thread thread_;
};

std::unique_ptr<Server> make(Routes routes, const Limits& limits) {
    return std::make_unique<HttplibServer>(std::move(routes), limits);
}

} // namespace
} // namespace serve::http

// The one name the module shows: the tools look it up when they load it.
extern "C" [[gnu::visibility("default")]] const serve::http::Module SERVE_HTTP_MODULE{
    .version = serve::http::INTERFACE_VERSION, .make = serve::http::make};
