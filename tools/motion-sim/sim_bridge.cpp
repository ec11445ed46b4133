#include "sim_bridge.h"

#include "main.h"

namespace motion_sim {
namespace {

trace::Band firmware_band() {
    return {min_zval, max_zval, min_yval, max_yval};
}

trace::Variables firmware_variables() {
    return {.gx = Gx,
            .gy = Gy,
            .gz = Gz,
            .newzval = newzval,
            .newyval = newyval,
            .movFB = movFB,
            .movLR = movLR,
            .BV = BV};
}

trace::I2cEvent::Kind kind(sim::I2cEvent::Kind kind) {
    switch (kind) {
    case sim::I2cEvent::Kind::Start:
    case sim::I2cEvent::Kind::Restart:
        return trace::I2cEvent::Kind::Start;
    case sim::I2cEvent::Kind::Byte:
        return trace::I2cEvent::Kind::Byte;
    case sim::I2cEvent::Kind::Stop:
        break;
    }
    return trace::I2cEvent::Kind::Stop;
}

} // namespace

void SimBridge::pa8(sim::Nanoseconds time, bool level) {
    sink_.pa8(time, level, firmware_band());
}

void SimBridge::uart_tx(sim::Nanoseconds time, uint8_t byte, sim::Picoseconds bit_period) {
    sink_.variables(time, firmware_variables());
    sink_.tx(time, byte, bit_period);
}

void SimBridge::i2c(const sim::I2cEvent& event) {
    sink_.i2c({.kind = kind(event.kind),
               .time = event.time,
               .value = event.value,
               .ack = event.ack,
               .scl_period = event.scl_period});
}

void SimBridge::halt(sim::Nanoseconds time, std::string_view function) {
    sink_.halt(time, function);
}

} // namespace motion_sim
