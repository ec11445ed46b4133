#include "pll.h"

#include "internal.h"
#include "sim/clock.h"
#include "stm32l4xx_hal.h"

#include <array>

namespace sim::detail {

namespace {

constexpr std::array<uint32_t, 12> MSI_RANGE_HZ = {
    100'000U,   200'000U,   400'000U,    800'000U,    1'000'000U,  2'000'000U,
    4'000'000U, 8'000'000U, 16'000'000U, 24'000'000U, 32'000'000U, 48'000'000U};

constexpr uint32_t PLL_INPUT_MIN_HZ = 4'000'000U;
constexpr uint32_t PLL_INPUT_MAX_HZ = 16'000'000U;
constexpr uint64_t VCO_MIN_HZ = 64'000'000U;
constexpr uint64_t VCO_MAX_HZ = 344'000'000U;
constexpr uint32_t PLLN_MIN = 8U;
constexpr uint32_t PLLN_MAX = 86U;
constexpr uint32_t PLLM_MAX = 8U;
constexpr Nanoseconds LOCK_TIME = 40'000; // a PLL's lock time, taken as its upper bound
constexpr uint32_t LOCK_TIMEOUT_MS = 2U;

constexpr bool valid_qr(uint32_t d) {
    return d == 2U || d == 4U || d == 6U || d == 8U;
}

} // namespace

uint32_t msi_hz(uint32_t msi_range) {
    const uint32_t index = msi_range >> 4U;
    return index < MSI_RANGE_HZ.size() ? MSI_RANGE_HZ.at(index) : 0U;
}

uint32_t pll_input_hz(uint32_t source, uint32_t m) {
    const ClockTree& tree = clock_tree_state();
    if (source != RCC_PLLSOURCE_MSI || !tree.msi_on || m == 0U || m > PLLM_MAX) {
        return 0U; // HSI16 and HSE are not started by this board, so they never run here
    }
    return msi_hz(tree.msi_range) / m;
}

bool valid_pll_divisions(uint32_t n, uint32_t p, uint32_t q, uint32_t r) {
    return n >= PLLN_MIN && n <= PLLN_MAX && (p == 7U || p == 17U) && valid_qr(q) && valid_qr(r);
}

bool pll_locks(uint32_t input_hz, uint32_t n) {
    const uint64_t vco = static_cast<uint64_t>(input_hz) * n;
    return input_hz >= PLL_INPUT_MIN_HZ && input_hz <= PLL_INPUT_MAX_HZ && vco >= VCO_MIN_HZ &&
           vco <= VCO_MAX_HZ;
}

HAL_StatusTypeDef wait_for_lock(bool locks, const char* function) {
    if (locks) {
        advance_to(now() + LOCK_TIME);
        return HAL_OK;
    }
    wait_ms_passed(HAL_GetTick(), LOCK_TIMEOUT_MS, function);
    return HAL_TIMEOUT;
}

} // namespace sim::detail
