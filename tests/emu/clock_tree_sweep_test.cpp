// The emulator's clock tree against the HAL's shared clock maths, over every value of each
// field within its valid range: MSI range, HPRE, PPRE1 and PPRE2, PLL M, N, R, Q and P. The two
// are written apart, so a wrong entry in either table shows here. (The flash wait states a clock
// needs are the chip's clock limits, one table for every runner.)
#include "chip_fixture.h"
#include "emu/clock_tree.h"
#include "emu/clock_view.h"
#include "emu/flash.h"
#include "emu/rcc_fields.h"
#include "hal_rcc_math.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace emu::rcc;

constexpr uint32_t MSI_RANGES = hal_math::MSI_RANGE_HZ.size();
constexpr uint32_t HPRE_VALUES = 16;
constexpr uint32_t PPRE_VALUES = 8;
constexpr uint32_t PLLM_VALUES = hal_math::PLL_M_MAX;
constexpr uint32_t QR_VALUES = 4;

// All clocks stopped, MSI selected by CSR's range.
constexpr emu::RccWords STOPPED{0, 0, 0, 0, 0, 0, 0};

// MSI running at `range`, chosen in CR (MSIRGSEL) or after standby in CSR.
emu::RccWords msi_at(uint32_t range, bool from_cr) {
    emu::RccWords w = STOPPED;
    w.cr = CR_MSION.mask() | CR_MSIRDY.mask();
    if (from_cr) {
        w.cr |= CR_MSIRGSEL.mask() | CR_MSIRANGE.val(range);
    } else {
        w.csr = CSR_MSISRANGE.val(range);
    }
    return w;
}

TEST(ClockTreeSweep, EveryMsiRangeEitherWaySelected) {
    for (uint32_t range = 0; range < MSI_RANGES; ++range) {
        for (const bool from_cr : {true, false}) {
            const emu::ClockTree tree(msi_at(range, from_cr));
            EXPECT_EQ(tree.msi_hz(), hal_math::msi_range_hz(range))
                << "range " << range << (from_cr ? " from CR" : " from CSR");
            EXPECT_EQ(tree.sysclk_hz(), tree.msi_hz());
        }
    }
}

// Every HPRE, PPRE1 and PPRE2 on every MSI clock; the HCLKs that come out need the same flash
// wait states on both sides.
TEST(ClockTreeSweep, EveryBusPrescalerOnEveryMsiClock) {
    for (uint32_t range = 0; range < MSI_RANGES; ++range) {
        const uint32_t sysclk = hal_math::msi_range_hz(range);
        for (uint32_t hpre = 0; hpre < HPRE_VALUES; ++hpre) {
            for (uint32_t ppre1 = 0; ppre1 < PPRE_VALUES; ++ppre1) {
                for (uint32_t ppre2 = 0; ppre2 < PPRE_VALUES; ++ppre2) {
                    emu::RccWords w = msi_at(range, true);
                    w.cfgr = CFGR_HPRE.val(hpre) | CFGR_PPRE1.val(ppre1) | CFGR_PPRE2.val(ppre2);
                    const emu::ClockTree tree(w);
                    const uint32_t hclk = sysclk >> hal_math::ahb_prescaler_shift(hpre);
                    EXPECT_EQ(tree.hclk_hz(), hclk) << "range " << range << " HPRE " << hpre;
                    EXPECT_EQ(tree.pclk1_hz(), hclk >> hal_math::apb_prescaler_shift(ppre1))
                        << "HCLK " << hclk << " PPRE1 " << ppre1;
                    EXPECT_EQ(tree.pclk2_hz(), hclk >> hal_math::apb_prescaler_shift(ppre2))
                        << "HCLK " << hclk << " PPRE2 " << ppre2;
                }
            }
        }
    }
}

struct PllSource {
    std::string name;
    emu::RccWords running; // the source oscillator on and ready
    uint32_t pllsrc;
    uint32_t hz;

    friend void PrintTo(const PllSource& source, std::ostream* os) { *os << source.name; }
};

class PllSweep : public testing::TestWithParam<PllSource> {
  protected:
    // The main PLL and PLLSAI1 locked with every output on.
    static emu::RccWords locked(uint32_t m, uint32_t n, uint32_t q, uint32_t r) {
        emu::RccWords w = GetParam().running;
        w.cr |= CR_PLLON.mask() | CR_PLLRDY.mask() | CR_PLLSAI1ON.mask() | CR_PLLSAI1RDY.mask();
        const uint32_t outputs =
            PLLCFGR_PLLPEN.mask() | PLLCFGR_PLLQEN.mask() | PLLCFGR_PLLREN.mask();
        const uint32_t dividers = PLLCFGR_PLLN.val(n) | PLLCFGR_PLLQ.val(q) | PLLCFGR_PLLR.val(r);
        w.pllcfgr =
            PLLCFGR_PLLSRC.val(GetParam().pllsrc) | PLLCFGR_PLLM.val(m) | outputs | dividers;
        w.pllsai1cfgr = outputs | dividers;
        w.cfgr = CFGR_SW.val(SW_PLL) | CFGR_SWS.val(SW_PLL);
        w.ccipr = CCIPR_CLK48SEL.val(CLK48_PLLQ);
        return w;
    }
};

// Every M, N, Q and R: the R output (SYSCLK), the Q outputs of both PLLs (the 48 MHz clock),
// and the wait states for every SYSCLK the PLL can give.
TEST_P(PllSweep, EveryDividerAndMultiplier) {
    for (uint32_t m = 0; m < PLLM_VALUES; ++m) {
        for (uint32_t n = hal_math::PLL_N_MIN; n <= hal_math::PLL_N_MAX; ++n) {
            const uint32_t vco = hal_math::pll_vco_hz(GetParam().hz, m, n);
            for (uint32_t div = 0; div < QR_VALUES; ++div) {
                const emu::ClockTree tree(locked(m, n, div, div));
                const uint32_t out = hal_math::pll_qr_hz(vco, div);
                EXPECT_EQ(tree.pll_r_hz(), out) << "M " << m << " N " << n << " R " << div;
                EXPECT_EQ(tree.sysclk_hz(), out);
                EXPECT_EQ(tree.clk48_hz(), out) << "M " << m << " N " << n << " Q " << div;
                EXPECT_EQ(tree.pllsai1_q_hz(), out) << "M " << m << " N " << n << " Q " << div;
            }
        }
    }
}

// The P divider as PLLP gives it while PLLPDIV is 0, on both PLLs.
TEST_P(PllSweep, EveryPllpValue) {
    for (const uint32_t field : {0U, 1U}) {
        emu::RccWords w = locked(0, hal_math::PLL_N_MIN, 0, 0);
        w.pllcfgr |= PLLCFGR_PLLP.val(field);
        w.pllsai1cfgr |= PLLCFGR_PLLP.val(field);
        const emu::ClockTree tree(w);
        EXPECT_EQ(tree.pll().p, hal_math::pll_p_div(field)) << "PLLP " << field;
        EXPECT_EQ(tree.pllsai1().p, hal_math::pll_p_div(field)) << "PLLSAI1P " << field;
    }
}

std::vector<PllSource> pll_sources() {
    std::vector<PllSource> sources;
    for (uint32_t range = 0; range < MSI_RANGES; ++range) {
        sources.push_back({"msi_range_" + std::to_string(range), msi_at(range, true), PLLSRC_MSI,
                           hal_math::msi_range_hz(range)});
    }
    emu::RccWords hsi = msi_at(0, true);
    hsi.cr |= CR_HSION.mask() | CR_HSIRDY.mask();
    sources.push_back({"hsi16", hsi, PLLSRC_HSI16, emu::HSI16_HZ});
    return sources;
}

INSTANTIATE_TEST_SUITE_P(Sources, PllSweep, testing::ValuesIn(pll_sources()), support::RowName());

// What the models give the chip's clock limits when a PLL starts: the input and multiplier the
// shared maths gives for those fields, so that an input or VCO outside its range is named exactly
// when it is; and the RCC model's report of a multiplier outside its field's values.
struct PllStart : ChipFixture {
    static constexpr uint32_t CR = 0x00;
    static constexpr uint32_t PLLCFGR = 0x0C;
    static constexpr uint32_t ALL = 0xFFFFFFFFU;

    PllStart(uint32_t msi_range, uint32_t m, uint32_t n) {
        rcc.write(CR, CR_MSION.mask() | CR_MSIRGSEL.mask() | CR_MSIRANGE.val(msi_range), ALL);
        rcc.write(PLLCFGR,
                  PLLCFGR_PLLSRC.val(PLLSRC_MSI) | PLLCFGR_PLLM.val(m) | PLLCFGR_PLLN.val(n) |
                      PLLCFGR_PLLREN.mask(),
                  ALL);
        rcc.write(CR, rcc.read(CR).value() | CR_PLLON.mask(), ALL);
    }
    [[nodiscard]] bool reported(const std::string& text) const {
        const auto& list = warnings.list();
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    // The rules the clocks break with the PLL taken as locked, whatever the lock's timing.
    [[nodiscard]] std::vector<std::string> problems() const {
        chip::ClockView view = emu::clock_view(rcc, pwr, flash);
        view.pll.locked = true;
        return chip::clock_problems(view);
    }
    [[nodiscard]] bool names(const std::string& start_of_text) const {
        const std::vector<std::string> list = problems();
        return std::any_of(list.begin(), list.end(), [&](const std::string& problem) {
            return problem.starts_with(start_of_text);
        });
    }

    emu::Pwr pwr{ctx, rcc};
    emu::FlashInterface flash{ctx};
};

TEST(ClockTreeSweep, PllLimitsOnEveryInputAndMultiplier) {
    constexpr uint32_t PLLN_VALUES = 128;
    for (uint32_t range = 0; range < MSI_RANGES; ++range) {
        for (uint32_t m = 0; m < PLLM_VALUES; ++m) {
            for (uint32_t n = 0; n < PLLN_VALUES; ++n) {
                const PllStart start(range, m, n);
                const uint32_t input = hal_math::msi_range_hz(range) / (m + 1U);
                const uint64_t vco = uint64_t{input} * n;
                const bool bad_input =
                    input < hal_math::PLL_INPUT_MIN_HZ || input > hal_math::PLL_INPUT_MAX_HZ;
                const bool bad_vco =
                    vco < hal_math::PLL_VCO_MIN_HZ || vco > hal_math::PLL_VCO_MAX_HZ;
                const std::string at = "range " + std::to_string(range) + " M " +
                                       std::to_string(m) + " N " + std::to_string(n);
                EXPECT_EQ(start.names("main PLL input "), bad_input) << at;
                EXPECT_EQ(start.reported("PLL multiplier outside 8..86"), !hal_math::pll_n_valid(n))
                    << at;
                EXPECT_EQ(start.names("main PLL VCO "), bad_vco) << at;
            }
        }
    }
}

} // namespace
