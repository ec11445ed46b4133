#include "tools/firmware_globals.h"

#include "main.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace tools {
namespace {

// Names a global by its own spelling, so that the name and the address cannot part.
#define GLOBAL(global)                                                                             \
    FirmwareGlobal {                                                                               \
#global, &(global), sizeof(global)                                                         \
    } // NOLINT(cppcoreguidelines-macro-usage)

constexpr std::size_t TX_BUFFER_BYTES = 1;

// The bytes of every global as they were before any run, taken during static initialisation,
// after the firmware's globals got their initial values.
const std::vector<std::vector<std::byte>>& initial_bytes() {
    static const std::vector<std::vector<std::byte>> bytes = [] {
        std::vector<std::vector<std::byte>> taken;
        for (const FirmwareGlobal& global : firmware_globals()) {
            const auto* first = static_cast<const std::byte*>(global.place);
            taken.emplace_back(first, first + global.size);
        }
        return taken;
    }();
    return bytes;
}

[[maybe_unused]] const auto& taken_at_start = initial_bytes();

} // namespace

const std::vector<FirmwareGlobal>& firmware_globals() {
    static const std::vector<FirmwareGlobal> globals{
        GLOBAL(min_zval),
        GLOBAL(max_zval),
        GLOBAL(min_yval),
        GLOBAL(max_yval),
        GLOBAL(Gyro_X_RAW),
        GLOBAL(Gyro_Y_RAW),
        GLOBAL(Gyro_Z_RAW),
        GLOBAL(Gx),
        GLOBAL(Gy),
        GLOBAL(Gz),
        GLOBAL(newzval),
        GLOBAL(newyval),
        GLOBAL(mov1),
        GLOBAL(mov2),
        GLOBAL(movFB),
        GLOBAL(movLR),
        GLOBAL(BV),
        GLOBAL(sensitivity),
        GLOBAL(sens_max),
        GLOBAL(sens_min),
        GLOBAL(Mov_value),
        GLOBAL(hi2c1),
        GLOBAL(huart2),
        GLOBAL(hpcd_USB_FS),
        GLOBAL(SystemCoreClock),
        FirmwareGlobal{"TX_BUFFER", TX_BUFFER, TX_BUFFER_BYTES}};
    return globals;
}
#undef GLOBAL

void restore_firmware_globals() {
    const auto& globals = firmware_globals();
    const auto& bytes = initial_bytes();
    for (std::size_t n = 0; n < globals.size(); ++n) {
        std::memcpy(globals[n].place, bytes[n].data(), bytes[n].size());
    }
}

} // namespace tools
