#include "page_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>

namespace live_test {
namespace {

constexpr int NO_ANSWER = -1;

httplib::Headers headers_of(const Headers& headers) {
    return {headers.begin(), headers.end()};
}

Answer answer_of(const httplib::Result& result) {
    if (!result) {
        return {.status = NO_ANSWER, .body = {}, .type = {}};
    }
    return {.status = result->status,
            .body = result->body,
            .type = result->get_header_value("Content-Type")};
}

} // namespace

ServedTool::ServedTool(const Tool& tool, const std::string& args)
    : scratch_("served"), process_(tool.command + " " + args + " --serve", scratch_) {
    const std::string port = process_.after("serving http://127.0.0.1:");
    EXPECT_FALSE(port.empty()) << process_.err();
    port_ = static_cast<uint16_t>(std::stoi("0" + port));
}

ServedTool::~ServedTool() {
    if (process_.running()) {
        process_.end_with(SIGTERM);
    }
}

std::string ServedTool::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

Answer ServedTool::get(const std::string& path, const Headers& headers) const {
    httplib::Client client("127.0.0.1", port_);
    return answer_of(client.Get(path, headers_of(headers)));
}

Answer ServedTool::post(const std::string& path, const std::string& body,
                        const std::optional<Headers>& headers) const {
    httplib::Client client("127.0.0.1", port_);
    const Headers sent = headers.value_or(Headers{{"Origin", origin()}});
    return answer_of(
        client.Post(path, headers_of(sent), body, "application/x-www-form-urlencoded"));
}

int ServedTool::raw_status(const std::string& target) const {
    return raw_request_status("GET " + target + " HTTP/1.1\r\nConnection: close", "");
}

int ServedTool::raw_request_status(const std::string& head, const std::string& body) const {
    const int fd = connect_to(port_);
    const timeval patience{.tv_sec = 5, .tv_usec = 0};
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const std::string request =
        head + "\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n" + body;
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string reply;
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = read(fd, buffer.data(), buffer.size())) > 0;) {
        reply.append(buffer.data(), static_cast<std::size_t>(got));
    }
    (void)close(fd);
    constexpr std::string_view STATUS_LINE = "HTTP/1.1 ";
    if (!reply.starts_with(STATUS_LINE)) {
        return NO_ANSWER;
    }
    return std::stoi(reply.substr(STATUS_LINE.size(), 3));
}

EventStream::EventStream(uint16_t port)
    : thread_([this, port] {
          httplib::Client client("127.0.0.1", port);
          client.set_read_timeout(std::chrono::seconds(5));
          (void)client.Get("/events", [this](const char* data, size_t size) {
              take({data, size});
              return !stop_;
          });
      }) {}

EventStream::~EventStream() {
    stop_ = true;
    thread_.join();
}

void EventStream::take(std::string_view data) {
    const std::scoped_lock lock(mutex_);
    partial_ += data;
    for (std::size_t end = 0; (end = partial_.find("\n\n")) != std::string::npos;) {
        constexpr std::string_view DATA = "data: ";
        if (partial_.starts_with(DATA)) {
            lines_.push_back(partial_.substr(DATA.size(), end - DATA.size()));
        }
        partial_.erase(0, end + 2);
    }
    came_.notify_all();
}

std::string EventStream::next(const Match& match, std::chrono::seconds patience) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (; seen_ < lines_.size(); ++seen_) {
            if (match(lines_[seen_])) {
                return lines_[seen_++];
            }
        }
        if (came_.wait_until(lock, deadline) == std::cv_status::timeout) {
            return {};
        }
    }
}

EventStream::Match event(const std::string& event, const std::vector<std::string>& fields) {
    return [kind = R"("event":")" + event + '"', fields](const std::string& line) {
        if (line.find(kind) == std::string::npos) {
            return false;
        }
        return std::ranges::all_of(fields, [&line](const std::string& field) {
            return line.find(field) != std::string::npos;
        });
    };
}

int64_t number_in(const std::string& line, const std::string& field) {
    const std::string key = '"' + field + "\":";
    const auto at = line.find(key);
    EXPECT_NE(at, std::string::npos) << field << " in " << line;
    return at == std::string::npos ? 0 : std::stoll(line.substr(at + key.size()));
}

} // namespace live_test
