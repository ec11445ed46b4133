// HAL_RCC_OscConfig: the MSI (the board's only oscillator) and the main PLL.
#include "hal_backend.h"
#include "internal.h"
#include "pll.h"
#include "sim/faults.h"
#include "stm32l4xx_hal.h"

namespace {

constexpr uint32_t MSI_RANGE_MASK = 0xF0U;

bool msi_feeds_sysclk(const sim::ClockTree& tree) {
    return tree.sysclk_source == RCC_SYSCLKSOURCE_MSI ||
           (tree.sysclk_source == RCC_SYSCLKSOURCE_PLLCLK && tree.pll.source == RCC_PLLSOURCE_MSI);
}

// The MSI runs the system clock directly: a new range changes HCLK, so the wait states follow
// it and the tick is derived again.
HAL_StatusTypeDef retune_running_msi(const RCC_OscInitTypeDef& osc) {
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    const auto latency = sim::detail::flash_latency_for(sim::detail::msi_hz(osc.MSIClockRange));
    if (!latency) {
        return HAL_ERROR;
    }
    tree.msi_range = osc.MSIClockRange;
    tree.msi_calibration = osc.MSICalibrationValue;
    tree.flash_latency = *latency;
    SystemCoreClock = HAL_RCC_GetHCLKFreq();
    return HAL_InitTick(uwTickPrio);
}

} // namespace

HAL_StatusTypeDef hal_rcc_msi_config(const RCC_OscInitTypeDef& osc) {
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    const bool valid_range =
        (osc.MSIClockRange & ~MSI_RANGE_MASK) == 0U && sim::detail::msi_hz(osc.MSIClockRange) != 0U;
    if (osc.MSIState == RCC_MSI_OFF && !msi_feeds_sysclk(tree)) {
        tree.msi_on = false;
        return HAL_OK;
    }
    if (osc.MSIState != RCC_MSI_ON || !valid_range) {
        return HAL_ERROR;
    }
    if (tree.sysclk_source == RCC_SYSCLKSOURCE_MSI) {
        return retune_running_msi(osc);
    }
    if (msi_feeds_sysclk(tree) && osc.MSIClockRange != tree.msi_range) {
        return HAL_ERROR; // the PLL that runs the system clock would change under it
    }
    tree.msi_on = true;
    tree.msi_range = osc.MSIClockRange;
    tree.msi_calibration = osc.MSICalibrationValue;
    return HAL_OK;
}

namespace {

bool same_pll(const sim::MainPll& pll, const RCC_PLLInitTypeDef& init) {
    return pll.source == init.PLLSource && pll.m == init.PLLM && pll.n == init.PLLN &&
           pll.p == init.PLLP && pll.q == init.PLLQ && pll.r == init.PLLR;
}

// Stops the PLL, programs it, starts it with only the R output on and waits for lock.
HAL_StatusTypeDef start_pll(const RCC_PLLInitTypeDef& init) {
    sim::MainPll& pll = sim::detail::clock_tree_state().pll;
    if (!sim::detail::valid_pll_divisions(init.PLLN, init.PLLP, init.PLLQ, init.PLLR)) {
        return HAL_ERROR;
    }
    pll = sim::MainPll{.on = true,
                       .ready = false,
                       .source = init.PLLSource,
                       .m = init.PLLM,
                       .n = init.PLLN,
                       .p = init.PLLP,
                       .q = init.PLLQ,
                       .r = init.PLLR,
                       .r_output = true};
    const bool locks = !sim::faults().pll_never_locks &&
                       sim::detail::pll_locks(sim::detail::pll_input_hz(pll.source, pll.m));
    const HAL_StatusTypeDef status = sim::detail::wait_for_lock(locks, "HAL_RCC_OscConfig");
    pll.ready = status == HAL_OK;
    sim::detail::check_clock_limits();
    return status;
}

} // namespace

HAL_StatusTypeDef hal_rcc_pll_config(const RCC_PLLInitTypeDef& pll) {
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    if (pll.PLLState == RCC_PLL_NONE) {
        return HAL_OK;
    }
    if (tree.sysclk_source == RCC_SYSCLKSOURCE_PLLCLK) {
        // The PLL runs the system clock: it can be neither stopped nor programmed anew.
        return pll.PLLState == RCC_PLL_ON && same_pll(tree.pll, pll) ? HAL_OK : HAL_ERROR;
    }
    if (pll.PLLState == RCC_PLL_OFF) {
        tree.pll.on = false;
        tree.pll.ready = false;
        tree.pll.r_output = false;
        return HAL_OK;
    }
    return pll.PLLState == RCC_PLL_ON ? start_pll(pll) : HAL_ERROR;
}
