// USART2 on the registers: kernel clock, frame format, polled transmission and the idle
// interrupt entry.
#include "hal_backend.h"
#include "hal_rcc.h"
#include "hal_tick.h"
#include "rcc_regs.h"
#include "stm32l4xx_hal_conf.h"
#include "usart_regs.h"
#include "wait.h"

static constexpr uint32_t USART_CR1_FRAME_MASK = USART_CR1_M0.mask() | USART_CR1_M1.mask() |
                                                 USART_CR1_PCE.mask() | USART_CR1_PS.mask() |
                                                 USART_CR1_TE.mask() | USART_CR1_RE.mask();
static constexpr uint32_t USART_CR3_FLOW_MASK =
    USART_CR3_RTSE.mask() | USART_CR3_CTSE.mask() | USART_CR3_ONEBIT.mask();
static constexpr uint32_t USART_ICR_ERRORS =
    USART_ICR_PECF.mask() | USART_ICR_FECF.mask() | USART_ICR_NCF.mask() | USART_ICR_ORECF.mask();

uint32_t hal_uart_kernel_hz() {
    switch (reg::read(rcc()->CCIPR, RCC_CCIPR_USART2SEL)) {
    case RCC_USART2SEL_PCLK1:
        return HAL_RCC_GetPCLK1Freq();
    case RCC_USART2SEL_SYSCLK:
        return HAL_RCC_GetSysClockFreq();
    case RCC_USART2SEL_HSI16:
        return HSI_VALUE;
    default:
        return LSE_VALUE;
    }
}

// The values of UART_InitTypeDef are register values in place.
static void frame_set(USART_TypeDef* usart, const UART_InitTypeDef& init, uint32_t brr) {
    reg::modify(usart->CR1, USART_CR1_FRAME_MASK,
                (init.WordLength | init.Parity | init.Mode) & USART_CR1_FRAME_MASK);
    reg::modify(usart->CR2, USART_CR2_STOP.mask(), init.StopBits & USART_CR2_STOP.mask());
    reg::modify(usart->CR3, USART_CR3_FLOW_MASK,
                (init.HwFlowCtl | init.OneBitSampling) & USART_CR3_FLOW_MASK);
    usart->BRR = brr;
}

// The flag of ISR comes as its mask, a plain word that stays in a register.
static bool wait_isr(USART_TypeDef* usart, uint32_t flag, uint32_t tickstart, uint32_t timeout) {
    return wait_until([usart, flag] { return (usart->ISR & flag) != 0U; }, tickstart, timeout);
}

void hal_uart_disable(const UART_HandleTypeDef& huart) {
    reg::clear(huart.Instance->CR1, USART_CR1_UE);
}

HAL_StatusTypeDef hal_uart_enable(const UART_HandleTypeDef& huart, uint32_t brr) {
    USART_TypeDef* const usart = huart.Instance;
    frame_set(usart, huart.Init, brr);
    reg::set(usart->CR1, USART_CR1_UE);
    const bool transmitter =
        (huart.Init.Mode & USART_CR1_TE.mask()) == 0U ||
        wait_isr(usart, USART_ISR_TEACK.mask(), HAL_GetTick(), UART_TEACK_TIMEOUT);
    return transmitter ? HAL_OK : HAL_TIMEOUT;
}

// Each byte goes in once TDR is free (TXE); the return waits for the last stop bit (TC).
HAL_StatusTypeDef hal_uart_send(const UART_HandleTypeDef& huart, const uint8_t* data, uint16_t size,
                                uint32_t tickstart, uint32_t timeout) {
    USART_TypeDef* const usart = huart.Instance;
    usart->ICR = USART_ICR_TCCF.mask(); // TC from an earlier frame must not end this wait
    for (uint16_t i = 0; i < size; ++i) {
        if (!wait_isr(usart, USART_ISR_TXE.mask(), tickstart, timeout)) {
            return HAL_TIMEOUT;
        }
        usart->TDR = data[i];
    }
    return wait_isr(usart, USART_ISR_TC.mask(), tickstart, timeout) ? HAL_OK : HAL_TIMEOUT;
}

extern "C" {

// No interrupt source of the USART is enabled; a line raised by an error flag is acknowledged
// so that it cannot fire again (each clear bit of ICR sits where its flag sits in ISR).
void HAL_UART_IRQHandler(UART_HandleTypeDef* huart) {
    if (huart == nullptr) {
        return;
    }
    huart->Instance->ICR = huart->Instance->ISR & USART_ICR_ERRORS;
}

} // extern "C"
