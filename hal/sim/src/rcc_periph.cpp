// HAL_RCCEx_PeriphCLKConfig: the kernel clocks of USART2 and I2C1 and the USB clock from PLLSAI1.
#include "internal.h"
#include "pll.h"
#include "sim/faults.h"
#include "stm32l4xx_hal.h"

namespace {

constexpr uint32_t MODELLED_SELECTIONS =
    RCC_PERIPHCLK_USART2 | RCC_PERIPHCLK_I2C1 | RCC_PERIPHCLK_USB;

bool selects(const RCC_PeriphCLKInitTypeDef& init, uint32_t periph) {
    return (init.PeriphClockSelection & periph) != 0U;
}

// Only the sources this board uses are modelled.
bool modelled(const RCC_PeriphCLKInitTypeDef& init) {
    return (init.PeriphClockSelection & ~MODELLED_SELECTIONS) == 0U &&
           (!selects(init, RCC_PERIPHCLK_USART2) ||
            init.Usart2ClockSelection == RCC_USART2CLKSOURCE_PCLK1) &&
           (!selects(init, RCC_PERIPHCLK_I2C1) ||
            init.I2c1ClockSelection == RCC_I2C1CLKSOURCE_PCLK1) &&
           (!selects(init, RCC_PERIPHCLK_USB) ||
            init.UsbClockSelection == RCC_USBCLKSOURCE_PLLSAI1);
}

// PLLSAI1 has no input stage of its own: it runs from the main PLL's source and M.
HAL_StatusTypeDef start_pllsai1(const RCC_PLLSAI1InitTypeDef& init) {
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    if (init.PLLSAI1Source != tree.pll.source || init.PLLSAI1M != tree.pll.m ||
        !sim::detail::valid_pll_divisions(init.PLLSAI1N, init.PLLSAI1P, init.PLLSAI1Q,
                                          init.PLLSAI1R)) {
        return HAL_ERROR;
    }
    tree.pllsai1 = sim::PllSai1{.on = true,
                                .ready = false,
                                .n = init.PLLSAI1N,
                                .p = init.PLLSAI1P,
                                .q = init.PLLSAI1Q,
                                .r = init.PLLSAI1R,
                                .outputs = 0U};
    const uint32_t input_hz = sim::detail::pll_input_hz(tree.pll.source, tree.pll.m);
    const bool locks = !sim::faults().pllsai1_never_locks && sim::detail::pll_locks(input_hz);
    const HAL_StatusTypeDef status = sim::detail::wait_for_lock(locks, "HAL_RCCEx_PeriphCLKConfig");
    if (status == HAL_OK) {
        tree.pllsai1.ready = true;
        tree.pllsai1.outputs = init.PLLSAI1ClockOut;
    }
    sim::detail::check_clock_limits();
    return status;
}

} // namespace

extern "C" {

HAL_StatusTypeDef HAL_RCCEx_PeriphCLKConfig(RCC_PeriphCLKInitTypeDef* PeriphClkInit) {
    if (PeriphClkInit == nullptr || !modelled(*PeriphClkInit)) {
        return HAL_ERROR;
    }
    const RCC_PeriphCLKInitTypeDef& init = *PeriphClkInit;
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    if (selects(init, RCC_PERIPHCLK_USB)) {
        const HAL_StatusTypeDef status = start_pllsai1(init.PLLSAI1);
        if (status != HAL_OK) {
            return status;
        }
        tree.usb_clock_selection = init.UsbClockSelection;
    }
    if (selects(init, RCC_PERIPHCLK_USART2)) {
        tree.usart2_clock_selection = init.Usart2ClockSelection;
    }
    if (selects(init, RCC_PERIPHCLK_I2C1)) {
        tree.i2c1_clock_selection = init.I2c1ClockSelection;
    }
    return HAL_OK;
}

} // extern "C"
