#include "tools/firmware_probe.h"

namespace tools {

template <typename T>
FirmwareProbe::Global<T> FirmwareProbe::resolve(std::string_view name, const Warn& warn) {
    Global<T> global(name, memory_);
    if (!global.found()) {
        absent_.emplace_back(name);
        warn("the firmware has no global " + std::string(name) + "; it reads as 0");
    }
    return global;
}

FirmwareProbe::FirmwareProbe(const FirmwareMemory& memory, const Warn& warn, trace::Sink& out)
    : memory_(memory), out_(out), min_z_(resolve<int16_t>("min_zval", warn)),
      max_z_(resolve<int16_t>("max_zval", warn)), min_y_(resolve<int16_t>("min_yval", warn)),
      max_y_(resolve<int16_t>("max_yval", warn)), gx_(resolve<float>("Gx", warn)),
      gy_(resolve<float>("Gy", warn)), gz_(resolve<float>("Gz", warn)),
      newzval_(resolve<int16_t>("newzval", warn)), newyval_(resolve<int16_t>("newyval", warn)),
      mov_fb_(resolve<int16_t>("movFB", warn)), mov_lr_(resolve<int16_t>("movLR", warn)),
      bv_(resolve<int16_t>("BV", warn)) {}

void FirmwareProbe::pa8(trace::Nanoseconds time, bool /*level*/) {
    out_.band(time, current_band());
}

void FirmwareProbe::tx(trace::Nanoseconds time, uint8_t /*byte*/,
                       trace::Picoseconds /*bit_period*/) {
    out_.variables(time, current_variables());
}

trace::Band FirmwareProbe::current_band() const {
    return {min_z_.read(memory_), max_z_.read(memory_), min_y_.read(memory_), max_y_.read(memory_)};
}

trace::Variables FirmwareProbe::current_variables() const {
    return {.gx = gx_.read(memory_),
            .gy = gy_.read(memory_),
            .gz = gz_.read(memory_),
            .newzval = newzval_.read(memory_),
            .newyval = newyval_.read(memory_),
            .movFB = mov_fb_.read(memory_),
            .movLR = mov_lr_.read(memory_),
            .BV = bv_.read(memory_)};
}

} // namespace tools
