#include "tools/firmware_globals.h"

#include "main.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace tools {
namespace {

constexpr std::size_t kTxBufferLen = 1;

// The bytes of one global as they were before any test ran.
class Saved {
  public:
    Saved(void* address, std::size_t size)
        : address_(address), initial_(static_cast<const std::byte*>(address),
                                      static_cast<const std::byte*>(address) + size) {}
    void restore() const { std::memcpy(address_, initial_.data(), initial_.size()); }

  private:
    void* address_;
    std::vector<std::byte> initial_;
};

template <typename T> Saved saved(T& global) {
    return {&global, sizeof global};
}

// Taken during static initialisation, after the firmware's globals got their initial values.
const std::vector<Saved>& initial_state() {
    static const std::vector<Saved> state{saved(min_zval),
                                          saved(max_zval),
                                          saved(min_yval),
                                          saved(max_yval),
                                          saved(Gyro_X_RAW),
                                          saved(Gyro_Y_RAW),
                                          saved(Gyro_Z_RAW),
                                          saved(Gx),
                                          saved(Gy),
                                          saved(Gz),
                                          saved(newzval),
                                          saved(newyval),
                                          saved(mov1),
                                          saved(mov2),
                                          saved(movFB),
                                          saved(movLR),
                                          saved(BV),
                                          saved(sensitivity),
                                          saved(sens_max),
                                          saved(sens_min),
                                          saved(Mov_value),
                                          saved(hi2c1),
                                          saved(huart2),
                                          saved(hpcd_USB_FS),
                                          saved(SystemCoreClock),
                                          Saved(TX_BUFFER, kTxBufferLen)};
    return state;
}

[[maybe_unused]] const auto& taken_at_start = initial_state();

} // namespace

void restore_firmware_globals() {
    for (const auto& global : initial_state()) {
        global.restore();
    }
}

} // namespace tools
