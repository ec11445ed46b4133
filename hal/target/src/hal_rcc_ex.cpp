// Kernel clock selection of the peripherals, and PLLSAI1 for the 48 MHz domain.
#include "hal_rcc.h"
#include "hal_rcc_math.h"
#include "hal_tick.h"
#include "rcc_internal.h"
#include "rcc_regs.h"
#include "wait.h"

static constexpr uint32_t PLLSAI1_TIMEOUT = 2U; // ms
static constexpr uint32_t PLLSAI1_OUTPUTS_MASK = RCC_PLLSAI1CFGR_PLLSAI1PEN.mask() |
                                                 RCC_PLLSAI1CFGR_PLLSAI1QEN.mask() |
                                                 RCC_PLLSAI1CFGR_PLLSAI1REN.mask();

// The selection values are CCIPR values in place.
static void kernel_select(reg::Field field, uint32_t selection) {
    reg::modify(rcc()->CCIPR, field.mask(), selection & field.mask());
}

static HAL_StatusTypeDef wait_sai1_ready(bool level) {
    RCC_TypeDef* const r = rcc();
    const bool reached =
        wait_until([r, level] { return reg::is_set(r->CR, RCC_CR_PLLSAI1RDY) == level; },
                   HAL_GetTick(), PLLSAI1_TIMEOUT);
    return reached ? HAL_OK : HAL_TIMEOUT;
}

static bool sai1_dividers_valid(const RCC_PLLSAI1InitTypeDef& sai) {
    return hal_math::pll_n_valid(sai.PLLSAI1N) && hal_math::pll_p_valid(sai.PLLSAI1P) &&
           hal_math::pll_qr_valid(sai.PLLSAI1Q) && hal_math::pll_qr_valid(sai.PLLSAI1R);
}

// PLLSAI1 has no input stage of its own: it shares PLLSRC and PLLM with the main PLL. While no
// PLL source is set the record may set them; otherwise it has to name the ones in force.
static bool sai1_input_shared(const RCC_PLLSAI1InitTypeDef& sai) {
    if (!rcc_pll_input_valid(sai.PLLSAI1Source, sai.PLLSAI1M)) {
        return false;
    }
    RCC_TypeDef* const r = rcc();
    if (reg::read(r->PLLCFGR, RCC_PLLCFGR_PLLSRC) == RCC_PLLSOURCE_NONE) {
        reg::modify(r->PLLCFGR, RCC_PLLCFGR_PLLSRC.mask() | RCC_PLLCFGR_PLLM.mask(),
                    RCC_PLLCFGR_PLLSRC.val(sai.PLLSAI1Source) |
                        RCC_PLLCFGR_PLLM.val(sai.PLLSAI1M - 1U));
        return true;
    }
    return reg::read(r->PLLCFGR, RCC_PLLCFGR_PLLSRC) == sai.PLLSAI1Source &&
           reg::read(r->PLLCFGR, RCC_PLLCFGR_PLLM) + 1U == sai.PLLSAI1M;
}

static void sai1_dividers_set(const RCC_PLLSAI1InitTypeDef& sai) {
    reg::modify(rcc()->PLLSAI1CFGR,
                RCC_PLLSAI1CFGR_PLLSAI1N.mask() | RCC_PLLSAI1CFGR_PLLSAI1P.mask() |
                    RCC_PLLSAI1CFGR_PLLSAI1Q.mask() | RCC_PLLSAI1CFGR_PLLSAI1R.mask(),
                RCC_PLLSAI1CFGR_PLLSAI1N.val(sai.PLLSAI1N) |
                    RCC_PLLSAI1CFGR_PLLSAI1P.val(hal_math::pll_p_field(sai.PLLSAI1P)) |
                    RCC_PLLSAI1CFGR_PLLSAI1Q.val(hal_math::pll_qr_field(sai.PLLSAI1Q)) |
                    RCC_PLLSAI1CFGR_PLLSAI1R.val(hal_math::pll_qr_field(sai.PLLSAI1R)));
}

// Stop, program, start, wait for the lock, then switch on the outputs the record names.
static HAL_StatusTypeDef sai1_start(const RCC_PLLSAI1InitTypeDef& sai) {
    if (!sai1_dividers_valid(sai) || !sai1_input_shared(sai)) {
        return HAL_ERROR;
    }
    RCC_TypeDef* const r = rcc();
    reg::clear(r->CR, RCC_CR_PLLSAI1ON);
    HAL_StatusTypeDef status = wait_sai1_ready(false);
    if (status != HAL_OK) {
        return status;
    }
    sai1_dividers_set(sai);
    reg::set(r->CR, RCC_CR_PLLSAI1ON);
    status = wait_sai1_ready(true);
    if (status == HAL_OK) {
        reg::modify(r->PLLSAI1CFGR, 0U, sai.PLLSAI1ClockOut & PLLSAI1_OUTPUTS_MASK);
    }
    return status;
}

extern "C" {

HAL_StatusTypeDef HAL_RCCEx_PeriphCLKConfig(RCC_PeriphCLKInitTypeDef* PeriphClkInit) {
    if (PeriphClkInit == nullptr) {
        return HAL_ERROR;
    }
    const uint32_t selection = PeriphClkInit->PeriphClockSelection;
    if ((selection & RCC_PERIPHCLK_USART2) != 0U) {
        kernel_select(RCC_CCIPR_USART2SEL, PeriphClkInit->Usart2ClockSelection);
    }
    if ((selection & RCC_PERIPHCLK_I2C1) != 0U) {
        kernel_select(RCC_CCIPR_I2C1SEL, PeriphClkInit->I2c1ClockSelection);
    }
    if ((selection & RCC_PERIPHCLK_USB) != 0U) {
        kernel_select(RCC_CCIPR_CLK48SEL, PeriphClkInit->UsbClockSelection);
        if (PeriphClkInit->UsbClockSelection == RCC_USBCLKSOURCE_PLLSAI1) {
            return sai1_start(PeriphClkInit->PLLSAI1);
        }
    }
    return HAL_OK;
}

} // extern "C"
