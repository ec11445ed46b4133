// The MSI oscillator and the main PLL.
#include "hal_backend.h"
#include "hal_rcc.h"
#include "hal_rcc_math.h"
#include "hal_tick.h"
#include "rcc_internal.h"
#include "rcc_regs.h"
#include "wait.h"

static constexpr uint32_t MSI_TIMEOUT = 2U;        // ms
static constexpr uint32_t PLL_TIMEOUT = 2U;        // ms
static constexpr uint32_t RCC_MSIRANGE_SHIFT = 4U; // RCC_MSIRANGE_x are CR values in place

static constexpr uint32_t PLLCFGR_CONFIG_MASK =
    RCC_PLLCFGR_PLLSRC.mask() | RCC_PLLCFGR_PLLM.mask() | RCC_PLLCFGR_PLLN.mask() |
    RCC_PLLCFGR_PLLP.mask() | RCC_PLLCFGR_PLLQ.mask() | RCC_PLLCFGR_PLLR.mask();
static constexpr uint32_t PLLCFGR_OUTPUTS_MASK =
    RCC_PLLCFGR_PLLPEN.mask() | RCC_PLLCFGR_PLLQEN.mask() | RCC_PLLCFGR_PLLREN.mask();

// The bit of CR comes as its mask, a plain word that stays in a register.
static HAL_StatusTypeDef wait_bit(uint32_t bit, bool level, uint32_t timeout) {
    RCC_TypeDef* const r = rcc();
    const bool reached = wait_until([r, bit, level] { return ((r->CR & bit) != 0U) == level; },
                                    HAL_GetTick(), timeout);
    return reached ? HAL_OK : HAL_TIMEOUT;
}

// MSI: the system clock itself, or the input of a PLL that drives it.
static bool msi_drives_sysclk() {
    const RCC_TypeDef* const r = rcc();
    const uint32_t sws = reg::read(r->CFGR, RCC_CFGR_SWS);
    return sws == RCC_SW_MSI ||
           (sws == RCC_SW_PLL && reg::read(r->PLLCFGR, RCC_PLLCFGR_PLLSRC) == RCC_PLLSOURCE_MSI);
}

static void msi_select(uint32_t range, uint32_t calibration) {
    RCC_TypeDef* const r = rcc();
    reg::modify(r->CR, RCC_CR_MSIRANGE.mask(), RCC_CR_MSIRGSEL.mask() | RCC_CR_MSIRANGE.val(range));
    reg::write(r->ICSCR, RCC_ICSCR_MSITRIM, calibration);
}

// A new range of the running MSI: the wait states go up before the clock rises and down after
// it falls. A PLL fed by the MSI must keep its input, so it allows no change of range.
static HAL_StatusTypeDef msi_retune(uint32_t range, uint32_t calibration) {
    const uint32_t new_hz = hal_math::msi_range_hz(range);
    if (reg::read(rcc()->CFGR, RCC_CFGR_SWS) != RCC_SW_MSI) {
        if (new_hz != rcc_msi_hz()) {
            return HAL_ERROR;
        }
        msi_select(range, calibration);
        return HAL_OK;
    }
    const uint32_t hclk =
        new_hz >> hal_math::ahb_prescaler_shift(reg::read(rcc()->CFGR, RCC_CFGR_HPRE));
    const uint32_t latency = hal_math::flash_latency(hclk, rcc_vos_range1());
    if (new_hz == 0U || latency == hal_math::FLASH_LATENCY_NONE) {
        return HAL_ERROR;
    }
    const bool rising = new_hz > rcc_msi_hz();
    if (rising && !rcc_flash_latency_set(latency)) {
        return HAL_ERROR;
    }
    msi_select(range, calibration);
    if (!rising && !rcc_flash_latency_set(latency)) {
        return HAL_ERROR;
    }
    return rcc_core_clock_update();
}

HAL_StatusTypeDef hal_rcc_msi_config(const RCC_OscInitTypeDef& osc) {
    const uint32_t range = osc.MSIClockRange >> RCC_MSIRANGE_SHIFT;
    if (msi_drives_sysclk()) {
        return osc.MSIState == RCC_MSI_OFF ? HAL_ERROR : msi_retune(range, osc.MSICalibrationValue);
    }
    RCC_TypeDef* const r = rcc();
    if (osc.MSIState == RCC_MSI_OFF) {
        reg::clear(r->CR, RCC_CR_MSION);
        return wait_bit(RCC_CR_MSIRDY.mask(), false, MSI_TIMEOUT);
    }
    reg::set(r->CR, RCC_CR_MSION);
    const HAL_StatusTypeDef status = wait_bit(RCC_CR_MSIRDY.mask(), true, MSI_TIMEOUT);
    if (status == HAL_OK) {
        msi_select(range, osc.MSICalibrationValue);
    }
    return status;
}

static bool pll_valid(const RCC_PLLInitTypeDef& pll) {
    return rcc_pll_input_valid(pll.PLLSource, pll.PLLM) && hal_math::pll_n_valid(pll.PLLN) &&
           hal_math::pll_p_valid(pll.PLLP) && hal_math::pll_qr_valid(pll.PLLQ) &&
           hal_math::pll_qr_valid(pll.PLLR);
}

static uint32_t pllcfgr_value(const RCC_PLLInitTypeDef& pll) {
    return RCC_PLLCFGR_PLLSRC.val(pll.PLLSource) | RCC_PLLCFGR_PLLM.val(pll.PLLM - 1U) |
           RCC_PLLCFGR_PLLN.val(pll.PLLN) | RCC_PLLCFGR_PLLP.val(hal_math::pll_p_field(pll.PLLP)) |
           RCC_PLLCFGR_PLLQ.val(hal_math::pll_qr_field(pll.PLLQ)) |
           RCC_PLLCFGR_PLLR.val(hal_math::pll_qr_field(pll.PLLR));
}

static HAL_StatusTypeDef pll_stop() {
    reg::clear(rcc()->CR, RCC_CR_PLLON);
    return wait_bit(RCC_CR_PLLRDY.mask(), false, PLL_TIMEOUT);
}

// The PLL is reprogrammed only while stopped; of its outputs only R (SYSCLK) is switched on.
static HAL_StatusTypeDef pll_start(const RCC_PLLInitTypeDef& pll) {
    if (!pll_valid(pll)) {
        return HAL_ERROR;
    }
    const HAL_StatusTypeDef stopped = pll_stop();
    if (stopped != HAL_OK) {
        return stopped;
    }
    RCC_TypeDef* const r = rcc();
    r->PLLCFGR = pllcfgr_value(pll);
    reg::set(r->CR, RCC_CR_PLLON);
    reg::set(r->PLLCFGR, RCC_PLLCFGR_PLLREN);
    return wait_bit(RCC_CR_PLLRDY.mask(), true, PLL_TIMEOUT);
}

// A PLL that drives SYSCLK stays as it is: only a request for the same settings succeeds.
HAL_StatusTypeDef hal_rcc_pll_config(const RCC_PLLInitTypeDef& pll) {
    if (pll.PLLState == RCC_PLL_NONE) {
        return HAL_OK;
    }
    RCC_TypeDef* const r = rcc();
    if (reg::read(r->CFGR, RCC_CFGR_SWS) == RCC_SW_PLL) {
        const bool same = pll.PLLState == RCC_PLL_ON && pll_valid(pll) &&
                          (r->PLLCFGR & PLLCFGR_CONFIG_MASK) == pllcfgr_value(pll);
        return same ? HAL_OK : HAL_ERROR;
    }
    if (pll.PLLState == RCC_PLL_ON) {
        return pll_start(pll);
    }
    const HAL_StatusTypeDef stopped = pll_stop();
    reg::modify(r->PLLCFGR, PLLCFGR_OUTPUTS_MASK, 0U);
    return stopped;
}
