// Polled UART transmission: frame format, baud divider, transmit and the idle interrupt entry.
#include "hal_uart.h"
#include "hal_clock_math.h"
#include "hal_rcc.h"
#include "hal_tick.h"
#include "rcc_regs.h"
#include "stm32l4xx_hal_conf.h"
#include "usart_regs.h"
#include "wait.h"

static constexpr uint32_t UART_TEACK_TIMEOUT = 10U; // ms

static constexpr uint32_t USART_CR1_FRAME_MASK = USART_CR1_M0.mask() | USART_CR1_M1.mask() |
                                                 USART_CR1_PCE.mask() | USART_CR1_PS.mask() |
                                                 USART_CR1_TE.mask() | USART_CR1_RE.mask();
static constexpr uint32_t USART_CR3_FLOW_MASK =
    USART_CR3_RTSE.mask() | USART_CR3_CTSE.mask() | USART_CR3_ONEBIT.mask();
static constexpr uint32_t USART_ICR_ERRORS =
    USART_ICR_PECF.mask() | USART_ICR_FECF.mask() | USART_ICR_NCF.mask() | USART_ICR_ORECF.mask();

// The kernel clock of USART2 as CCIPR selects it; 0 for an instance this board does not have.
static uint32_t kernel_clock_hz(const USART_TypeDef* instance) {
    if (instance != USART2) {
        return 0U;
    }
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

// The divider for 16-times oversampling, or 0 when the rate cannot be reached.
static uint32_t divider(const UART_HandleTypeDef& huart) {
    const uint32_t kernel_hz = kernel_clock_hz(huart.Instance);
    if (huart.Init.BaudRate == 0U || huart.Init.OverSampling != UART_OVERSAMPLING_16) {
        return 0U;
    }
    const uint32_t brr = hal_math::uart_brr(kernel_hz, huart.Init.BaudRate);
    return brr >= hal_math::UART_BRR_MIN && brr <= hal_math::UART_BRR_MAX ? brr : 0U;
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

static HAL_StatusTypeDef finish(UART_HandleTypeDef* huart, HAL_StatusTypeDef status) {
    huart->gState = HAL_UART_STATE_READY;
    huart->Lock = HAL_UNLOCKED;
    return status;
}

extern "C" {

HAL_StatusTypeDef HAL_UART_Init(UART_HandleTypeDef* huart) {
    if (huart == nullptr) {
        return HAL_ERROR;
    }
    if (huart->gState == HAL_UART_STATE_RESET) {
        huart->Lock = HAL_UNLOCKED;
        HAL_UART_MspInit(huart);
    }
    huart->gState = HAL_UART_STATE_BUSY;
    USART_TypeDef* const usart = huart->Instance;
    reg::clear(usart->CR1, USART_CR1_UE);
    const uint32_t brr = divider(*huart);
    if (brr == 0U) {
        return finish(huart, HAL_ERROR);
    }
    frame_set(usart, huart->Init, brr);
    reg::set(usart->CR1, USART_CR1_UE);
    const bool transmitter =
        (huart->Init.Mode & USART_CR1_TE.mask()) == 0U ||
        wait_isr(usart, USART_ISR_TEACK.mask(), HAL_GetTick(), UART_TEACK_TIMEOUT);
    huart->ErrorCode = HAL_UART_ERROR_NONE;
    return finish(huart, transmitter ? HAL_OK : HAL_TIMEOUT);
}

// Each byte goes in once TDR is free (TXE); the return waits for the last stop bit (TC).
HAL_StatusTypeDef HAL_UART_Transmit(UART_HandleTypeDef* huart, const uint8_t* pData, uint16_t Size,
                                    uint32_t Timeout) {
    if (huart == nullptr || huart->gState != HAL_UART_STATE_READY || huart->Lock == HAL_LOCKED) {
        return HAL_BUSY;
    }
    if (pData == nullptr || Size == 0U) {
        huart->ErrorCode = HAL_UART_ERROR_INVALID_PARAM;
        return HAL_ERROR;
    }
    huart->Lock = HAL_LOCKED;
    huart->gState = HAL_UART_STATE_BUSY_TX;
    huart->ErrorCode = HAL_UART_ERROR_NONE;
    USART_TypeDef* const usart = huart->Instance;
    const uint32_t tickstart = HAL_GetTick();
    usart->ICR = USART_ICR_TCCF.mask(); // TC from an earlier frame must not end this wait
    for (uint16_t i = 0; i < Size; ++i) {
        if (!wait_isr(usart, USART_ISR_TXE.mask(), tickstart, Timeout)) {
            return finish(huart, HAL_TIMEOUT);
        }
        usart->TDR = pData[i];
    }
    const bool sent = wait_isr(usart, USART_ISR_TC.mask(), tickstart, Timeout);
    return finish(huart, sent ? HAL_OK : HAL_TIMEOUT);
}

// No interrupt source of the USART is enabled; a line raised by an error flag is acknowledged
// so that it cannot fire again (each clear bit of ICR sits where its flag sits in ISR).
void HAL_UART_IRQHandler(UART_HandleTypeDef* huart) {
    if (huart == nullptr) {
        return;
    }
    huart->Instance->ICR = huart->Instance->ISR & USART_ICR_ERRORS;
}

} // extern "C"
