// Clock, bus and interrupt arithmetic of the board support, each against values worked out by
// hand from the register descriptions.
#include "hal_clock_math.h"
#include "hal_nvic_math.h"
#include "hal_rcc_math.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace hal_math;

struct BaudCase {
    uint32_t kernel_hz;
    uint32_t baud;
    uint32_t brr;
};

// 80 MHz / 9600 = 8333.3 rounds down, 4 MHz / 9600 = 416.7 rounds up: truncation shows.
TEST(BoardMath, UartDividerRoundsToNearest) {
    const BaudCase cases[] = {
        {80'000'000U, 9600U, 8333U},  {4'000'000U, 9600U, 417U},  {80'000'000U, 115200U, 694U},
        {16'000'000U, 115200U, 139U}, {4'000'000U, 115200U, 35U},
    };
    for (const BaudCase& c : cases) {
        EXPECT_EQ(uart_brr(c.kernel_hz, c.baud), c.brr) << c.kernel_hz << " Hz, " << c.baud;
    }
}

TEST(BoardMath, I2cTimingDecodesIntoItsFields) {
    const I2cTiming t = i2c_decode(0x10909CECU);
    EXPECT_EQ(t.presc, 1U);
    EXPECT_EQ(t.scldel, 9U);
    EXPECT_EQ(t.sdadel, 0U);
    EXPECT_EQ(t.sclh, 0x9CU);
    EXPECT_EQ(t.scll, 0xECU);
}

struct SclCase {
    uint32_t timingr;
    uint32_t kernel_hz;
    uint64_t period_ps;
};

// 0x10909CEC at 80 MHz: (157 + 237) x 25 ns + 2 x (50 ns filter + 2 x 12.5 ns) = 10 us, 100 kHz.
// 0x10420F13 at 8 MHz: (16 + 20) x 250 ns + 2 x (50 ns + 2 x 125 ns) = 9.6 us.
TEST(BoardMath, I2cSclPeriodFromTimingAndKernelClock) {
    const SclCase cases[] = {
        {0x10909CECU, 80'000'000U, 10'000'000U},
        {0x10420F13U, 8'000'000U, 9'600'000U},
    };
    for (const SclCase& c : cases) {
        EXPECT_EQ(i2c_scl_period_ps(c.timingr, c.kernel_hz), c.period_ps) << std::hex << c.timingr;
    }
    EXPECT_NEAR(1e12 / static_cast<double>(i2c_scl_period_ps(0x10909CECU, 80'000'000U)), 100e3,
                1.0);
}

struct ReloadCase {
    uint32_t hclk_hz;
    uint32_t tick_ms; // HAL_TickFreqTypeDef: 1 for 1 kHz, 10 for 100 Hz, 100 for 10 Hz
    uint32_t reload;
};

TEST(BoardMath, SysTickReloadIsCountsPerTickLessOne) {
    const ReloadCase cases[] = {
        {4'000'000U, 1U, 3999U},
        {80'000'000U, 1U, 79'999U},
        {80'000'000U, 10U, 799'999U},
        {80'000'000U, 100U, 7'999'999U},
    };
    for (const ReloadCase& c : cases) {
        EXPECT_EQ(systick_reload(c.hclk_hz, c.tick_ms), c.reload) << c.hclk_hz;
    }
}

struct PllCase {
    const char* what;
    uint32_t input_hz;
    uint32_t pllm_field;
    uint32_t plln;
    uint32_t div_field;
    uint32_t vco_hz;
    uint32_t out_hz;
};

TEST(BoardMath, PllFrequenciesFromFields) {
    const PllCase cases[] = {
        {"main PLL R, MSI 4 MHz /1 x40 /2", 4'000'000U, 0U, 40U, 0U, 160'000'000U, 80'000'000U},
        {"PLLSAI1 Q, MSI 4 MHz /1 x24 /2", 4'000'000U, 0U, 24U, 0U, 96'000'000U, 48'000'000U},
        {"HSI16 /4 x40 /8", 16'000'000U, 3U, 40U, 3U, 160'000'000U, 20'000'000U},
    };
    for (const PllCase& c : cases) {
        const uint32_t vco = pll_vco_hz(c.input_hz, c.pllm_field, c.plln);
        EXPECT_EQ(vco, c.vco_hz) << c.what;
        EXPECT_EQ(pll_qr_hz(vco, c.div_field), c.out_hz) << c.what;
    }
    EXPECT_EQ(160'000'000U / pll_p_div(0U), 22'857'142U);
}

TEST(BoardMath, PllDividerFieldsRoundTripAndRejectOddValues) {
    const uint32_t divs[] = {2U, 4U, 6U, 8U};
    for (uint32_t field = 0; field < 4U; ++field) {
        EXPECT_EQ(pll_qr_div(field), divs[field]);
        EXPECT_EQ(pll_qr_field(divs[field]), field);
        EXPECT_TRUE(pll_qr_valid(divs[field]));
    }
    for (const uint32_t bad : {0U, 1U, 3U, 10U}) {
        EXPECT_FALSE(pll_qr_valid(bad)) << bad;
    }
    EXPECT_EQ(pll_p_field(7U), 0U);
    EXPECT_EQ(pll_p_field(17U), 1U);
    EXPECT_FALSE(pll_p_valid(8U));
    EXPECT_FALSE(pll_n_valid(7U));
    EXPECT_TRUE(pll_n_valid(86U));
    EXPECT_FALSE(pll_n_valid(87U));
}

TEST(BoardMath, MsiRangeTableAndForbiddenRanges) {
    const uint32_t hz[] = {100'000U,    200'000U,    400'000U,    800'000U,
                           1'000'000U,  2'000'000U,  4'000'000U,  8'000'000U,
                           16'000'000U, 24'000'000U, 32'000'000U, 48'000'000U};
    for (uint32_t range = 0; range < 12U; ++range) {
        EXPECT_EQ(msi_range_hz(range), hz[range]) << "range " << range;
    }
    for (uint32_t range = 12; range < 16U; ++range) {
        EXPECT_EQ(msi_range_hz(range), 0U) << "range " << range;
    }
}

// HPRE has no /32: 1011 is /16 and 1100 is /64.
TEST(BoardMath, BusPrescalerShiftsSkipDivideBy32) {
    const uint32_t ahb[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6, 7, 8, 9};
    for (uint32_t hpre = 0; hpre < 16U; ++hpre) {
        EXPECT_EQ(ahb_prescaler_shift(hpre), ahb[hpre]) << "HPRE " << hpre;
    }
    const uint32_t apb[] = {0, 0, 0, 0, 1, 2, 3, 4};
    for (uint32_t ppre = 0; ppre < 8U; ++ppre) {
        EXPECT_EQ(apb_prescaler_shift(ppre), apb[ppre]) << "PPRE " << ppre;
    }
}

struct LatencyCase {
    uint32_t hclk_hz;
    bool range1;
    uint32_t latency;
};

TEST(BoardMath, FlashWaitStatesAtTheEdgesOfEachBand) {
    const LatencyCase cases[] = {
        {4'000'000U, true, 0U},
        {16'000'000U, true, 0U},
        {16'000'001U, true, 1U},
        {48'000'000U, true, 2U},
        {64'000'001U, true, 4U},
        {80'000'000U, true, 4U},
        {80'000'001U, true, FLASH_LATENCY_NONE},
        {6'000'000U, false, 0U},
        {26'000'000U, false, 3U},
        {26'000'001U, false, FLASH_LATENCY_NONE},
    };
    for (const LatencyCase& c : cases) {
        EXPECT_EQ(flash_latency(c.hclk_hz, c.range1), c.latency)
            << c.hclk_hz << (c.range1 ? " Hz, Range 1" : " Hz, Range 2");
    }
}

struct PriorityCase {
    uint32_t prigroup;
    uint32_t preempt;
    uint32_t sub;
    uint8_t byte;
};

// Four implemented bits in 7:4; the grouping decides how many of them are pre-emption.
TEST(BoardMath, NvicPriorityBytePerGrouping) {
    const PriorityCase cases[] = {
        {3U, 15U, 0U, 0xF0U}, {3U, 0U, 0U, 0x00U},  {3U, 5U, 1U, 0x50U},  {4U, 7U, 1U, 0xF0U},
        {4U, 3U, 0U, 0x60U},  {7U, 0U, 15U, 0xF0U}, {3U, 16U, 0U, 0x00U},
    };
    for (const PriorityCase& c : cases) {
        EXPECT_EQ(nvic_priority_byte(c.prigroup, c.preempt, c.sub), c.byte)
            << "group " << c.prigroup << ", " << c.preempt << "/" << c.sub;
    }
}

} // namespace
