// The chip's clock limits over the simulated clock tree, looked at after each clock call that
// changes a setting, in the words the emulated chip uses.
#include "clock_limits.h"
#include "internal.h"
#include "pll.h"
#include "stm32l4xx_hal.h"

namespace sim::detail {

namespace {

chip::PllView main_pll(const ClockTree& tree) {
    chip::PllView view{"main PLL"};
    view.locked = tree.pll.ready;
    view.input_hz = pll_input_hz(tree.pll.source, tree.pll.m);
    view.n = tree.pll.n;
    view.outputs = {
        {{'P', tree.pll.p, false}, {'Q', tree.pll.q, false}, {'R', tree.pll.r, tree.pll.r_output}}};
    return view;
}

chip::PllView pllsai1(const ClockTree& tree) {
    chip::PllView view{"PLLSAI1"};
    view.locked = tree.pllsai1.ready;
    view.input_hz = pll_input_hz(tree.pll.source, tree.pll.m);
    view.n = tree.pllsai1.n;
    // The HAL switches on only the 48 MHz (Q) output.
    view.outputs = {{{'P', tree.pllsai1.p, false},
                     {'Q', tree.pllsai1.q, (tree.pllsai1.outputs & RCC_PLLSAI1_48M2CLK) != 0U},
                     {'R', tree.pllsai1.r, false}}};
    return view;
}

} // namespace

void check_clock_limits() {
    const ClockTree& tree = clock_tree();
    chip::ClockView clocks;
    clocks.range = tree.voltage_scaling == PWR_REGULATOR_VOLTAGE_SCALE2 ? 2U : 1U;
    clocks.sysclk_hz = HAL_RCC_GetSysClockFreq();
    clocks.hclk_hz = HAL_RCC_GetHCLKFreq();
    clocks.flash_latency = tree.flash_latency;
    clocks.pll = main_pll(tree);
    clocks.pllsai1 = pllsai1(tree);
    for (std::string& problem : chip::clock_problems(clocks)) {
        warn(std::move(problem));
    }
}

} // namespace sim::detail
