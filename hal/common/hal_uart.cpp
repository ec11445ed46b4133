// The UART calls: the same argument checks, divider limits and handle states on every backend;
// the backend drives the USART.
#include "hal_backend.h"
#include "hal_clock_math.h"
#include "hal_tick.h"

// The divider for 16-times oversampling from the kernel clock in force, or 0 when the rate
// cannot be reached.
static uint32_t divider(const UART_InitTypeDef& init) {
    if (init.BaudRate == 0U || init.OverSampling != UART_OVERSAMPLING_16) {
        return 0U;
    }
    const uint32_t brr = hal_math::uart_brr(hal_uart_kernel_hz(), init.BaudRate);
    return brr >= hal_math::UART_BRR_MIN && brr <= hal_math::UART_BRR_MAX ? brr : 0U;
}

extern "C" {

// A divider out of reach leaves the handle busy, so that nothing is sent on a USART that is
// not programmed; a transmitter that does not report itself enabled leaves it ready.
HAL_StatusTypeDef HAL_UART_Init(UART_HandleTypeDef* huart) {
    if (huart == nullptr || huart->Instance != USART2) {
        return HAL_ERROR;
    }
    if (huart->gState == HAL_UART_STATE_RESET) {
        huart->Lock = HAL_UNLOCKED;
        HAL_UART_MspInit(huart);
    }
    huart->gState = HAL_UART_STATE_BUSY;
    hal_uart_disable(*huart);
    const uint32_t brr = divider(huart->Init);
    if (brr == 0U) {
        return HAL_ERROR;
    }
    const HAL_StatusTypeDef status = hal_uart_enable(*huart, brr);
    huart->ErrorCode = HAL_UART_ERROR_NONE;
    huart->gState = HAL_UART_STATE_READY;
    return status;
}

// The state is looked at first, then the arguments, then the lock.
HAL_StatusTypeDef HAL_UART_Transmit(UART_HandleTypeDef* huart, const uint8_t* pData, uint16_t Size,
                                    uint32_t Timeout) {
    if (huart == nullptr) {
        return HAL_ERROR;
    }
    if (huart->gState != HAL_UART_STATE_READY) {
        return HAL_BUSY;
    }
    if (pData == nullptr || Size == 0U) {
        huart->ErrorCode = HAL_UART_ERROR_INVALID_PARAM;
        return HAL_ERROR;
    }
    if (huart->Lock == HAL_LOCKED) {
        return HAL_BUSY;
    }
    huart->Lock = HAL_LOCKED;
    huart->gState = HAL_UART_STATE_BUSY_TX;
    huart->ErrorCode = HAL_UART_ERROR_NONE;
    const HAL_StatusTypeDef status = hal_uart_send(*huart, pData, Size, HAL_GetTick(), Timeout);
    huart->gState = HAL_UART_STATE_READY;
    huart->Lock = HAL_UNLOCKED;
    return status;
}

} // extern "C"
