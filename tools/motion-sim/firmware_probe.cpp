#include "firmware_probe.h"

#include "main.h"

namespace motion_sim {

void FirmwareProbe::pa8(trace::Nanoseconds time, bool /*level*/) {
    out_.band(time, {min_zval, max_zval, min_yval, max_yval});
}

void FirmwareProbe::tx(trace::Nanoseconds time, uint8_t /*byte*/,
                       trace::Picoseconds /*bit_period*/) {
    out_.variables(time, {.gx = Gx,
                          .gy = Gy,
                          .gz = Gz,
                          .newzval = newzval,
                          .newyval = newyval,
                          .movFB = movFB,
                          .movLR = movLR,
                          .BV = BV});
}

} // namespace motion_sim
