// The radio line on a pseudo-terminal in raw mode at 9600 baud: a terminal program (picocom,
// screen) or a program that opens a serial port opens its path and reads the bytes as the run
// sends them. The terminal keeps what no one has read yet, up to its buffer; beyond that bytes
// are dropped (said when it starts), so that a reader that is slow or absent never stalls the
// run. At the end of the run the terminal stays open while its reader is still taking bytes.
#pragma once

#include "trace/sink.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tools {

class PtyLine final : public trace::Sink {
  public:
    using Say = std::function<void(const std::string&)>;

    // Opens the terminal and says its path; WriteError when none can be had.
    explicit PtyLine(Say say);
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
    PtyLine(PtyLine&&) = delete;
    PtyLine& operator=(PtyLine&&) = delete;
    ~PtyLine() override;

    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    [[nodiscard]] bool wants_i2c() const override { return false; }

  private:
    Say say_;
    int master_ = -1;
    int watch_ = -1; // the terminal's own side, held to see what its reader has not read
    bool dropping_ = false;
};

} // namespace tools
