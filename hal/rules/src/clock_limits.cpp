#include "clock_limits.h"

#include "hal_rcc_math.h"

#include <fmt/format.h>

namespace chip {

namespace {

std::string mhz(uint64_t hz) {
    return fmt::format("{:.6g} MHz", static_cast<double>(hz) / 1e6);
}

void pll_problems(const PllView& pll, std::vector<std::string>& out) {
    if (!pll.locked) {
        return;
    }
    if (pll.input_hz < hal_math::PLL_INPUT_MIN_HZ || pll.input_hz > hal_math::PLL_INPUT_MAX_HZ) {
        out.push_back(fmt::format("{} input {} outside 4..16 MHz", pll.name, mhz(pll.input_hz)));
    }
    const uint64_t vco = uint64_t{pll.input_hz} * pll.n;
    if (vco < hal_math::PLL_VCO_MIN_HZ || vco > hal_math::PLL_VCO_MAX_HZ) {
        out.push_back(fmt::format("{} VCO {} outside 64..344 MHz", pll.name, mhz(vco)));
    }
    for (const PllOutput& output : pll.outputs) {
        if (output.enabled && output.divisor != 0 && vco / output.divisor > PLL_OUTPUT_MAX_HZ) {
            out.push_back(fmt::format("{} {} output {} above 80 MHz", pll.name, output.name,
                                      mhz(vco / output.divisor)));
        }
    }
}

} // namespace

std::vector<std::string> clock_problems(const ClockView& clocks) {
    std::vector<std::string> out;
    if (clocks.range == 2 && clocks.sysclk_hz > RANGE2_SYSCLK_MAX_HZ) {
        out.push_back(fmt::format("SYSCLK {} in regulator Range 2, which allows at most 26 MHz",
                                  mhz(clocks.sysclk_hz)));
    }
    const uint32_t needed = hal_math::flash_latency(clocks.hclk_hz, clocks.range == 1);
    if (needed != hal_math::FLASH_LATENCY_NONE && clocks.flash_latency < needed) {
        out.push_back(fmt::format("HCLK {} in Range {} needs {} flash wait states, ACR has {}",
                                  mhz(clocks.hclk_hz), clocks.range, needed, clocks.flash_latency));
    }
    pll_problems(clocks.pll, out);
    pll_problems(clocks.pllsai1, out);
    return out;
}

} // namespace chip
