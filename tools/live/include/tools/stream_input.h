// Bytes from a descriptor as a reader asks for them: a pipe, a FIFO, a socket. The descriptor is
// had on the first read (a FIFO's open and a producer's connection wait until there is a
// writer), and each read waits for what has come so far, never for more. SIGINT or SIGTERM ends
// the input, so that an interrupted run does not wait for a producer.
#pragma once

#include <array>
#include <functional>
#include <streambuf>

namespace tools {

class StreamInput final : public std::streambuf {
  public:
    // Gives the descriptor to read; -1 when none came.
    using Open = std::function<int()>;

    // `owned`: the descriptor is closed with the input.
    StreamInput(Open open, bool owned);
    StreamInput(const StreamInput&) = delete;
    StreamInput& operator=(const StreamInput&) = delete;
    StreamInput(StreamInput&&) = delete;
    StreamInput& operator=(StreamInput&&) = delete;
    ~StreamInput() override;

    // Waits until `fd` can be read; false when a signal to end the run came first.
    static bool wait_readable(int fd);

  protected:
    int_type underflow() override;

  private:
    Open open_;
    bool owned_;
    bool opened_ = false;
    int fd_ = -1;
    std::array<char, 4096> buffer_{};
};

} // namespace tools
