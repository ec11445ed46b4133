// The limits the chip's clocks must keep, checked the same way on every runner: the regulator
// range's highest clock, the flash wait states HCLK needs in that range, and each PLL's input,
// VCO and outputs while it runs. A chip set up outside them is outside its ratings: the
// runners name each broken rule once and run on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace chip {

struct PllOutput {
    char name; // 'P', 'Q' or 'R'
    uint32_t divisor;
    bool enabled;
};

struct PllView {
    const char* name; // "main PLL" or "PLLSAI1"
    bool locked = false;
    uint32_t input_hz = 0; // after M
    uint32_t n = 0;
    std::array<PllOutput, 3> outputs{{{'P', 0, false}, {'Q', 0, false}, {'R', 0, false}}};
};

// The clocks as the registers set them at one moment.
struct ClockView {
    uint32_t range = 1; // of the regulator: 1 or 2
    uint32_t sysclk_hz = 0;
    uint32_t hclk_hz = 0;
    uint32_t flash_latency = 0; // wait states
    PllView pll{"main PLL"};
    PllView pllsai1{"PLLSAI1"};
};

inline constexpr uint32_t RANGE2_SYSCLK_MAX_HZ = 26'000'000U;
inline constexpr uint32_t PLL_OUTPUT_MAX_HZ = 80'000'000U;

// Each rule the clocks break, in words: for example "SYSCLK 80 MHz in regulator Range 2, which
// allows at most 26 MHz", "HCLK 80 MHz in Range 1 needs 4 flash wait states, ACR has 0",
// "main PLL input 2 MHz outside 4..16 MHz".
std::vector<std::string> clock_problems(const ClockView& clocks);

} // namespace chip
