// The page's HTTP server as the page's logic sees it: requests and answers of our own, routes for
// GET and POST, and a server that listens on 127.0.0.1 only, on its own threads. Its one
// implementation (cpp-httplib) is a module the tools load only for --serve (http_module.h), so
// that no other run loads the library and what it brings with it (OpenSSL among them). The
// module is built with the tools: what crosses into it is the C++ of this header, and
// INTERFACE_VERSION tells a module built from another one of it.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace serve::http {

// Raised at every change of this header that the module sees.
inline constexpr unsigned INTERFACE_VERSION = 2;

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string path; // percent-decoded, without the query
    Headers headers;  // as they came
    std::string body;
};

// The value of the first header called `name` (in any case), if there is one.
inline std::optional<std::string_view> header(const Request& request, std::string_view name) {
    const auto same = [name](const auto& field) {
        return std::ranges::equal(field.first, name, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    };
    if (const auto found = std::ranges::find_if(request.headers, same);
        found != request.headers.end()) {
        return found->second;
    }
    return std::nullopt;
}

struct Answer {
    int status = 200;
    std::string type;
    std::string body;
    Headers headers{}; // beside the type
};

// An answer sent as it comes (chunked, status 200): `next` is called on the connection's thread
// again and again for what to send next, empty while there is nothing yet; nullopt ends the
// answer. `ended` is called once it has ended, by either side or by the server's stop.
struct Stream {
    std::string type;
    Headers headers;
    std::function<std::optional<std::string>()> next;
    std::function<void()> ended;
};

using Reply = std::variant<Answer, Stream>;
using Handler = std::function<Reply(const Request&)>;

struct Routes {
    // Sees every request first; an answer refuses it, and no route sees it.
    std::function<std::optional<Answer>(const Request&)> check;
    std::map<std::string, Handler> get;  // by path
    Handler other_get;                   // any other path of a GET
    std::map<std::string, Handler> post; // by path; any other is 404
    Headers always;                      // on every answer, a refusal's too
};

struct Limits {
    std::size_t max_body;          // a longer request is refused (413)
    std::chrono::seconds idle_for; // an idle connection is closed after it
};

class Server {
  public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    Server(Server&&) = delete;
    Server& operator=(Server&&) = delete;
    // Stops serving, as stop() does.
    virtual ~Server() = default;

    // Binds 127.0.0.1:`port` (0: a free one): the port bound, or nullopt when it cannot be had.
    virtual std::optional<uint16_t> bind(uint16_t port) = 0;
    // Serves on the port bound, on the server's own threads, until stop().
    virtual void start() = 0;
    // Stops serving and waits for the server's threads: a stream's `next` that is under way is
    // waited for (so it must return soon), and not called again.
    virtual void stop() = 0;
};

// What the module holds under MODULE_SYMBOL. `version` comes first in every version of it, so
// that a module built from another version of this header is told and refused.
struct Module {
    unsigned version;
    std::unique_ptr<Server> (*make)(Routes routes, const Limits& limits);
};

inline constexpr const char* MODULE_SYMBOL = "SERVE_HTTP_MODULE";

} // namespace serve::http
