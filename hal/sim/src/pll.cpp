#include "pll.h"

#include "hal_rcc_math.h"
#include "internal.h"
#include "sim/clock.h"
#include "stm32l4xx_hal.h"

namespace sim::detail {

namespace {

constexpr uint32_t LOCK_TIMEOUT_MS = 2U;
constexpr uint32_t MSI_RANGE_SHIFT = 4U; // RCC_MSIRANGE_x holds the range in bits 7:4

} // namespace

uint32_t msi_hz(uint32_t msi_range) {
    return hal_math::msi_range_hz(msi_range >> MSI_RANGE_SHIFT);
}

uint32_t pll_input_hz(uint32_t source, uint32_t m) {
    const ClockTree& tree = clock_tree_state();
    if (source != RCC_PLLSOURCE_MSI || !tree.msi_on || m == 0U || m > hal_math::PLL_M_MAX) {
        return 0U; // HSI16 and HSE are not started by this board, so they never run here
    }
    return msi_hz(tree.msi_range) / m;
}

bool valid_pll_divisions(uint32_t n, uint32_t p, uint32_t q, uint32_t r) {
    return hal_math::pll_n_valid(n) && hal_math::pll_p_valid(p) && hal_math::pll_qr_valid(q) &&
           hal_math::pll_qr_valid(r);
}

bool pll_locks(uint32_t input_hz) {
    return input_hz != 0U;
}

HAL_StatusTypeDef wait_for_lock(bool locks, const char* function) {
    if (locks) {
        advance_to(now() + hal_math::PLL_LOCK_TIME_NS);
        return HAL_OK;
    }
    wait_ms_passed(HAL_GetTick(), LOCK_TIMEOUT_MS, function);
    return HAL_TIMEOUT;
}

} // namespace sim::detail
