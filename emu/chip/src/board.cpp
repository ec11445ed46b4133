#include "emu/board.h"

#include "bus_speeds.h"
#include "i2c_addressing.h"

namespace emu {

Board::Board(elf::Image image) : chip_(std::move(image)) {
    chip_.watch_pa(CALIBRATION_PIN, [this](Picoseconds t, bool level) {
        for (trace::Sink* s : sinks_) {
            s->pa8(to_ns(t), level);
        }
    });
    chip_.on_usart2_transmit([this](Picoseconds t, uint8_t byte, Picoseconds bit) {
        if (const std::string problem = chip::uart_speed_problem(bit); !problem.empty()) {
            chip_.warn(problem);
        }
        for (trace::Sink* s : sinks_) {
            s->tx(to_ns(t), byte, bit);
        }
    });
    chip_.on_i2c1_event([this](const trace::I2cEvent& e) {
        if (e.kind == trace::I2cEvent::Kind::Start) {
            for (const std::string& problem : chip::i2c_speed_problems(e.scl_period, e.scl_low)) {
                chip_.warn(problem);
            }
        }
        if (e.kind == trace::I2cEvent::Kind::Byte && address_next_ &&
            chip::is_ten_bit_header(e.value)) {
            chip_.warn(chip::ten_bit_addressing());
        }
        address_next_ =
            e.kind == trace::I2cEvent::Kind::Start || e.kind == trace::I2cEvent::Kind::Restart;
        for (trace::Sink* s : sinks_) {
            s->i2c(e);
        }
    });
    chip_.on_reset([this](Nanoseconds time, std::string_view cause) {
        for (trace::Sink* s : sinks_) {
            s->reset(time, cause);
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

} // namespace emu
