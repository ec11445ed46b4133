// The radio line served over TCP on 127.0.0.1: each byte goes, as the run sends it, to every
// reader connected by then. Several readers may connect, at any time; one that has left, or
// whose buffer is full (it reads too slowly), is dropped with its reason, so that no reader
// ever stalls or ends the run.
#pragma once

#include "net/loopback_listener.h"
#include "trace/sink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

class TcpSerial final : public trace::Sink {
  public:
    using Say = std::function<void(const std::string&)>;

    // How much a reader may fall behind, in bytes the kernel keeps for it.
    static constexpr int SEND_BUFFER = 16 * 1024;

    // Listens on `port` (0: any free one) and says where.
    TcpSerial(uint16_t port, Say say);
    TcpSerial(const TcpSerial&) = delete;
    TcpSerial& operator=(const TcpSerial&) = delete;
    TcpSerial(TcpSerial&&) = delete;
    TcpSerial& operator=(TcpSerial&&) = delete;
    ~TcpSerial() override;

    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    [[nodiscard]] bool wants_i2c() const override { return false; }

  private:
    struct Reader {
        int fd;
        unsigned number;
    };

    void take_readers();
    // False when the reader is to be dropped, after saying why.
    bool send(const Reader& reader, uint8_t byte, trace::Nanoseconds time);

    net::LoopbackListener listener_;
    Say say_;
    std::vector<Reader> readers_;
    unsigned taken_ = 0;
};

} // namespace tools
