#include "emu/board.h"

namespace emu {

Board::Board(ElfImage image) : chip_(std::move(image)) {
    chip_.gpioa().watch(CALIBRATION_PIN, [this](Picoseconds t, bool level) {
        const trace::Band b = band();
        for (trace::Sink* s : sinks_) {
            s->band(to_ns(t), b);
            s->pa8(to_ns(t), level);
        }
    });
    chip_.usart2().on_transmit([this](Picoseconds t, uint8_t byte, Picoseconds bit) {
        const trace::Variables v = variables();
        for (trace::Sink* s : sinks_) {
            s->variables(to_ns(t), v);
            s->tx(to_ns(t), byte, bit);
        }
    });
    chip_.i2c1().on_event([this](const trace::I2cEvent& e) {
        for (trace::Sink* s : sinks_) {
            s->i2c(e);
        }
    });
    chip_.on_halt([this](const Halt& halt) {
        for (trace::Sink* s : sinks_) {
            s->halt(halt.time, halt.name());
        }
    });
}

RunResult Board::run(Nanoseconds duration) {
    RunResult result = chip_.run_until(duration);
    for (trace::Sink* s : sinks_) {
        s->end(result.time);
    }
    return result;
}

trace::Band Board::band() const {
    return view_.band ? view_.band() : trace::Band{0, 0, 0, 0};
}

trace::Variables Board::variables() const {
    return view_.variables ? view_.variables() : trace::Variables{};
}

} // namespace emu
