// The core's System Control Block in host memory. Every register the firmware touches resets to
// 0 (CPACR: no access to the floating-point unit).
#include "hal_core.h"
#include "internal.h"

#include <array>
#include <cstddef>
#include <new>

namespace sim {

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
alignas(SCB_Type) std::array<std::byte, sizeof(SCB_Type)> storage;

SCB_Type* at_reset() {
    return ::new (storage.data()) SCB_Type{.CPUID = 0U,
                                           .ICSR = 0U,
                                           .VTOR = 0U,
                                           .AIRCR = 0U,
                                           .SCR = 0U,
                                           .CCR = 0U,
                                           .SHPR = {},
                                           .SHCSR = 0U,
                                           .CFSR = 0U,
                                           .HFSR = 0U,
                                           .DFSR = 0U,
                                           .MMFAR = 0U,
                                           .BFAR = 0U,
                                           .AFSR = 0U,
                                           .ID_PFR = {},
                                           .ID_DFR = 0U,
                                           .ID_AFR = 0U,
                                           .ID_MMFR = {},
                                           .ID_ISAR = {},
                                           .RESERVED0 = {},
                                           .CPACR = 0U};
}

SCB_Type* block = at_reset(); // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

} // namespace

SCB_Type* scb() {
    return block;
}

void detail::reset_scb() {
    block = at_reset();
}

} // namespace sim
