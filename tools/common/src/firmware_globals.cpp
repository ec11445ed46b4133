#include "tools/firmware_globals.h"

#include "main.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace tools {
namespace {

constexpr std::size_t K_TX_BUFFER_LEN = 1;

// The bytes of one global as they were before any test ran.
class Saved {
  public:
    Saved(std::string_view name, void* address, std::size_t size)
        : name_(name), address_(address), initial_(static_cast<const std::byte*>(address),
                                                   static_cast<const std::byte*>(address) + size) {}
    void restore() const { std::memcpy(address_, initial_.data(), initial_.size()); }
    [[nodiscard]] std::string_view name() const { return name_; }

  private:
    std::string_view name_;
    void* address_;
    std::vector<std::byte> initial_;
};

// Names a global by its own spelling, so that the name and the address cannot part.
#define SAVED(global)                                                                              \
    Saved(#global, &(global), sizeof(global)) // NOLINT(cppcoreguidelines-macro-usage)

// Taken during static initialisation, after the firmware's globals got their initial values.
const std::vector<Saved>& initial_state() {
    static const std::vector<Saved> state{SAVED(min_zval),
                                          SAVED(max_zval),
                                          SAVED(min_yval),
                                          SAVED(max_yval),
                                          SAVED(Gyro_X_RAW),
                                          SAVED(Gyro_Y_RAW),
                                          SAVED(Gyro_Z_RAW),
                                          SAVED(Gx),
                                          SAVED(Gy),
                                          SAVED(Gz),
                                          SAVED(newzval),
                                          SAVED(newyval),
                                          SAVED(mov1),
                                          SAVED(mov2),
                                          SAVED(movFB),
                                          SAVED(movLR),
                                          SAVED(BV),
                                          SAVED(sensitivity),
                                          SAVED(sens_max),
                                          SAVED(sens_min),
                                          SAVED(Mov_value),
                                          SAVED(hi2c1),
                                          SAVED(huart2),
                                          SAVED(hpcd_USB_FS),
                                          SAVED(SystemCoreClock),
                                          Saved("TX_BUFFER", TX_BUFFER, K_TX_BUFFER_LEN)};
    return state;
}
#undef SAVED

[[maybe_unused]] const auto& taken_at_start = initial_state();

} // namespace

void restore_firmware_globals() {
    for (const auto& global : initial_state()) {
        global.restore();
    }
}

std::vector<std::string_view> restored_firmware_globals() {
    std::vector<std::string_view> names;
    for (const auto& global : initial_state()) {
        names.push_back(global.name());
    }
    return names;
}

} // namespace tools
