// The clock tree's state and the frequencies that follow from it.
#include "hal_rcc_math.h"
#include "internal.h"
#include "pll.h"
#include "sim/faults.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

ClockTree tree; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

uint32_t pll_vco_hz() {
    return detail::pll_input_hz(tree.pll.source, tree.pll.m) * tree.pll.n;
}

} // namespace

const ClockTree& clock_tree() {
    return tree;
}

uint32_t usart2_kernel_hz() {
    return faults().usart2_kernel_hz.value_or(HAL_RCC_GetPCLK1Freq());
}

uint32_t i2c1_kernel_hz() {
    return HAL_RCC_GetPCLK1Freq();
}

uint32_t usb_kernel_hz() {
    const PllSai1& sai = tree.pllsai1;
    if (tree.usb_clock_selection != RCC_USBCLKSOURCE_PLLSAI1 || !sai.ready ||
        (sai.outputs & RCC_PLLSAI1_48M2CLK) == 0U) {
        return 0U;
    }
    return detail::pll_input_hz(tree.pll.source, tree.pll.m) * sai.n / sai.q;
}

namespace detail {

ClockTree& clock_tree_state() {
    return tree;
}

void reset_clock_tree() {
    tree = ClockTree{};
}

bool valid_bus_divisions(uint32_t ahb, uint32_t apb1, uint32_t apb2) {
    return ahb < hal_math::AHB_PRESC_FIELDS && apb1 < hal_math::APB_PRESC_FIELDS &&
           apb2 < hal_math::APB_PRESC_FIELDS;
}

std::optional<uint32_t> flash_latency_for(uint32_t hclk_hz) {
    const uint32_t latency =
        hal_math::flash_latency(hclk_hz, tree.voltage_scaling == PWR_REGULATOR_VOLTAGE_SCALE1);
    return latency == hal_math::FLASH_LATENCY_NONE ? std::nullopt : std::optional(latency);
}

} // namespace detail
} // namespace sim

extern "C" {

uint32_t HAL_RCC_GetSysClockFreq(void) {
    const sim::ClockTree& tree = sim::clock_tree();
    if (tree.sysclk_source == RCC_SYSCLKSOURCE_PLLCLK) {
        return sim::pll_vco_hz() / tree.pll.r;
    }
    return sim::detail::msi_hz(tree.msi_range);
}

uint32_t HAL_RCC_GetHCLKFreq(void) {
    return HAL_RCC_GetSysClockFreq() >>
           hal_math::ahb_prescaler_shift(sim::clock_tree().ahb_divider);
}

uint32_t HAL_RCC_GetPCLK1Freq(void) {
    return HAL_RCC_GetHCLKFreq() >> hal_math::apb_prescaler_shift(sim::clock_tree().apb1_divider);
}

uint32_t HAL_RCC_GetPCLK2Freq(void) {
    return HAL_RCC_GetHCLKFreq() >> hal_math::apb_prescaler_shift(sim::clock_tree().apb2_divider);
}

void HAL_RCC_EnableClock(RCC_EnableRegTypeDef Reg, uint32_t Bits) {
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    switch (Reg) {
    case RCC_AHB2ENR_REG:
        tree.ahb2enr |= Bits;
        break;
    case RCC_APB1ENR1_REG:
        tree.apb1enr1 |= Bits;
        break;
    case RCC_APB2ENR_REG:
        tree.apb2enr |= Bits;
        break;
    }
}

} // extern "C"
