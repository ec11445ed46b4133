// What only the firmware knows, added to a run's report: the rest band (min_zval, max_zval,
// min_yval, max_yval) before each PA8 edge, and the rates (Gx, Gy, Gz) and the mapping state
// (newzval, newyval, movFB, movLR, BV) before each byte. Each global is looked up once by name
// where the firmware keeps it; one the firmware lacks is warned of once, by name, and reads as
// zero. The same probe serves the simulation and the emulator.
#pragma once

#include "trace/sink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Where a firmware keeps its globals: the image's memory on the emulator, the process itself on
// the simulation.
class FirmwareMemory {
  public:
    using Address = uint64_t;

    FirmwareMemory() = default;
    FirmwareMemory(const FirmwareMemory&) = delete;
    FirmwareMemory& operator=(const FirmwareMemory&) = delete;
    FirmwareMemory(FirmwareMemory&&) = delete;
    FirmwareMemory& operator=(FirmwareMemory&&) = delete;
    virtual ~FirmwareMemory() = default;

    // Where the global `name` of `size` bytes lies; nullopt when the firmware has none.
    [[nodiscard]] virtual std::optional<Address> find(std::string_view name, size_t size) const = 0;
    // Copies `size` bytes from `address`; false when they cannot be read.
    virtual bool read(Address address, void* out, size_t size) const = 0;
    // Where the `size` bytes at `address` lie in this process, for as long as the memory lives,
    // so that they can be read there directly; nullptr when they do not (the default).
    [[nodiscard]] virtual const void* place(Address /*address*/, size_t /*size*/) const {
        return nullptr;
    }
};

// A sink told of the run's events before the sink `out` it reports to, so that its additions
// come first.
class FirmwareProbe final : public trace::Sink {
  public:
    using Warn = std::function<void(const std::string&)>;

    // Looks up every global in `memory`, telling `warn` of each one that is absent.
    FirmwareProbe(const FirmwareMemory& memory, const Warn& warn, trace::Sink& out);

    void pa8(trace::Nanoseconds time, bool level) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    [[nodiscard]] bool wants_i2c() const override { return false; }

    [[nodiscard]] trace::Band current_band() const;
    [[nodiscard]] trace::Variables current_variables() const;
    // The globals the firmware lacks, in the order above.
    [[nodiscard]] const std::vector<std::string>& absent() const { return absent_; }

  private:
    template <typename T> class Global {
      public:
        Global(std::string_view name, const FirmwareMemory& memory)
            : address_(memory.find(name, sizeof(T))),
              place_(address_ ? memory.place(*address_, sizeof(T)) : nullptr) {}
        [[nodiscard]] bool found() const { return address_.has_value(); }
        [[nodiscard]] T read(const FirmwareMemory& memory) const {
            T value{};
            if (place_ != nullptr) {
                std::memcpy(&value, place_, sizeof value);
            } else if (address_ && !memory.read(*address_, &value, sizeof value)) {
                value = T{};
            }
            return value;
        }

      private:
        std::optional<FirmwareMemory::Address> address_;
        const void* place_;
    };

    template <typename T> Global<T> resolve(std::string_view name, const Warn& warn);

    const FirmwareMemory& memory_;
    trace::Sink& out_;
    std::vector<std::string> absent_;
    Global<int16_t> min_z_;
    Global<int16_t> max_z_;
    Global<int16_t> min_y_;
    Global<int16_t> max_y_;
    Global<float> gx_;
    Global<float> gy_;
    Global<float> gz_;
    Global<int16_t> newzval_;
    Global<int16_t> newyval_;
    Global<int16_t> mov_fb_;
    Global<int16_t> mov_lr_;
    Global<int16_t> bv_;
};

} // namespace tools
