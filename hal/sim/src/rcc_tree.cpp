// The clock tree's state and the frequencies that follow from it.
#include "internal.h"
#include "pll.h"
#include "sim/faults.h"
#include "stm32l4xx_hal.h"

#include <array>

namespace sim {

namespace {

ClockTree tree; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// AHB prescaler field: 0xxx /1, then /2 to /512 without /32.
constexpr std::array<uint32_t, 8> AHB_DIVISIONS = {2U, 4U, 8U, 16U, 64U, 128U, 256U, 512U};
constexpr uint32_t AHB_DIVIDED = 8U;
// APB prescaler field: 0xx /1, then /2 to /16.
constexpr uint32_t APB_DIVIDED = 4U;

uint32_t ahb_division(uint32_t field) {
    return field < AHB_DIVIDED ? 1U : AHB_DIVISIONS.at(field - AHB_DIVIDED);
}

uint32_t apb_division(uint32_t field) {
    return field < APB_DIVIDED ? 1U : 2U << (field - APB_DIVIDED);
}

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
    return ahb < AHB_DIVIDED + AHB_DIVISIONS.size() && apb1 < 2U * APB_DIVIDED &&
           apb2 < 2U * APB_DIVIDED;
}

std::optional<uint32_t> flash_latency_for(uint32_t hclk_hz) {
    // Highest HCLK per wait state count, in Range 1 and in Range 2.
    constexpr std::array<uint32_t, 5> RANGE1_MAX_HZ = {16'000'000U, 32'000'000U, 48'000'000U,
                                                       64'000'000U, 80'000'000U};
    constexpr std::array<uint32_t, 4> RANGE2_MAX_HZ = {6'000'000U, 12'000'000U, 18'000'000U,
                                                       26'000'000U};
    const auto pick = [hclk_hz](const auto& limits) -> std::optional<uint32_t> {
        for (uint32_t ws = 0; ws < limits.size(); ++ws) {
            if (hclk_hz <= limits.at(ws)) {
                return ws;
            }
        }
        return std::nullopt;
    };
    return tree.voltage_scaling == PWR_REGULATOR_VOLTAGE_SCALE1 ? pick(RANGE1_MAX_HZ)
                                                                : pick(RANGE2_MAX_HZ);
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
    return HAL_RCC_GetSysClockFreq() / sim::ahb_division(sim::clock_tree().ahb_divider);
}

uint32_t HAL_RCC_GetPCLK1Freq(void) {
    return HAL_RCC_GetHCLKFreq() / sim::apb_division(sim::clock_tree().apb1_divider);
}

uint32_t HAL_RCC_GetPCLK2Freq(void) {
    return HAL_RCC_GetHCLKFreq() / sim::apb_division(sim::clock_tree().apb2_divider);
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
