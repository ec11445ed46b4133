// A client of a tool's page server, for the tests of --serve: the tool started with --serve and
// its port read from what it says, requests through cpp-httplib's client (and one written byte
// for byte, for paths a client would tidy), and the event stream read on a thread of its own.
#pragma once

#include "live_process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace live_test {

struct Answer {
    int status = 0;
    std::string body;
    std::string type;
};

using Headers = std::multimap<std::string, std::string>;

// A tool serving its page on a free port, with `args` before --serve; ended with SIGTERM when
// the test is done with it, unless the test has waited for its end.
class ServedTool {
  public:
    explicit ServedTool(const Tool& tool, const std::string& args = {});
    ServedTool(const ServedTool&) = delete;
    ServedTool& operator=(const ServedTool&) = delete;
    ServedTool(ServedTool&&) = delete;
    ServedTool& operator=(ServedTool&&) = delete;
    ~ServedTool();

    [[nodiscard]] uint16_t port() const { return port_; }
    [[nodiscard]] std::string origin() const;
    LiveProcess& process() { return process_; }

    [[nodiscard]] Answer get(const std::string& path, const Headers& headers = {}) const;
    // A POST of form fields as the page sends them, from the page's own origin unless `headers`
    // say otherwise.
    [[nodiscard]] Answer post(const std::string& path, const std::string& body,
                              const std::optional<Headers>& headers = std::nullopt) const;
    // The status of a GET of `target` as written, not tidied by a client.
    [[nodiscard]] int raw_status(const std::string& target) const;
    // The status of a request written byte for byte: `head` (the request line and headers,
    // without Host and the blank line) and as much of a body as `body`, the connection left open
    // for more; NO_ANSWER when none comes within 5 s.
    [[nodiscard]] int raw_request_status(const std::string& head, const std::string& body) const;

  private:
    Scratch scratch_;
    LiveProcess process_;
    uint16_t port_ = 0;
};

// The JSON lines of GET /events, as they come.
class EventStream {
  public:
    using Match = std::function<bool(const std::string&)>;

    explicit EventStream(uint16_t port);
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    EventStream(EventStream&&) = delete;
    EventStream& operator=(EventStream&&) = delete;
    ~EventStream();

    // The next line that matches, after those taken before; empty when none came in time.
    std::string next(const Match& match, std::chrono::seconds patience = std::chrono::seconds(20));

  private:
    void take(std::string_view data);

    std::mutex mutex_;
    std::condition_variable came_;
    std::string partial_;
    std::vector<std::string> lines_;
    std::size_t seen_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Matches a line of `event` that holds each of `fields` (JSON text such as "\"level\":1").
EventStream::Match event(const std::string& event, const std::vector<std::string>& fields = {});
// The number a line gives for `field`.
int64_t number_in(const std::string& line, const std::string& field);

} // namespace live_test
