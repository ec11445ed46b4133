// Polled UART transmission. Every call but HAL_UART_IRQHandler returns HAL_ERROR for a null
// handle; the handle states below hold on every backend.
//
// HAL_UART_Transmit, checked in this order:
//   HAL_BUSY     the handle is not ready (its state and lock untouched);
//   HAL_ERROR    null buffer or zero length: ErrorCode HAL_UART_ERROR_INVALID_PARAM, nothing
//                sent;
//   HAL_BUSY     the handle is locked;
//   HAL_OK       every frame, stop bit included, has left the line before the return;
//   HAL_TIMEOUT  more than Timeout ms passed.
// After a transmission, good or timed out, the handle is ready and unlocked again.
#pragma once

#include "hal_def.h"
#include "hal_device.h"

#include <cstdint>

struct UART_InitTypeDef {
    uint32_t BaudRate;
    uint32_t WordLength;
    uint32_t StopBits;
    uint32_t Parity;
    uint32_t Mode;
    uint32_t HwFlowCtl;
    uint32_t OverSampling;
    uint32_t OneBitSampling;
};

struct UART_AdvFeatureInitTypeDef {
    uint32_t AdvFeatureInit;
};

enum HAL_UART_StateTypeDef : uint32_t {
    HAL_UART_STATE_RESET = 0x00U,
    HAL_UART_STATE_READY = 0x20U,
    HAL_UART_STATE_BUSY = 0x24U,
    HAL_UART_STATE_BUSY_TX = 0x21U,
    HAL_UART_STATE_ERROR = 0xE0U,
};

inline constexpr uint32_t HAL_UART_ERROR_NONE = 0x00U;
inline constexpr uint32_t HAL_UART_ERROR_INVALID_PARAM = 0x100U;

struct UART_HandleTypeDef {
    USART_TypeDef* Instance;
    UART_InitTypeDef Init;
    UART_AdvFeatureInitTypeDef AdvancedInit;
    HAL_LockTypeDef Lock;
    volatile HAL_UART_StateTypeDef gState;
    volatile uint32_t ErrorCode;
};

inline constexpr uint32_t UART_WORDLENGTH_8B = 0U;
inline constexpr uint32_t UART_STOPBITS_1 = 0U;
inline constexpr uint32_t UART_PARITY_NONE = 0U;
inline constexpr uint32_t UART_MODE_TX = 0x8U; // TE
inline constexpr uint32_t UART_HWCONTROL_NONE = 0U;
inline constexpr uint32_t UART_OVERSAMPLING_16 = 0U;
inline constexpr uint32_t UART_ONE_BIT_SAMPLE_DISABLE = 0U;
inline constexpr uint32_t UART_ADVFEATURE_NO_INIT = 0U;

extern "C" {

// Calls HAL_UART_MspInit when the handle is in its reset state, disables the USART, programs the
// frame format and the divider from the kernel clock in force, enables the transmitter and
// waits, bounded, until it reports itself enabled.
//   HAL_OK       the handle ready, no error;
//   HAL_ERROR    a null handle or an instance other than USART2 (the handle untouched); or a
//                zero baud rate, oversampling other than 16 or a divider outside 16..0xFFFF:
//                the USART stays disabled and the handle busy, so that HAL_UART_Transmit
//                refuses it (HAL_BUSY) until a set-up succeeds;
//   HAL_TIMEOUT  the transmitter did not report itself enabled within 10 ms; the handle is
//                ready (a transmission that follows reports its own time-out).
HAL_StatusTypeDef HAL_UART_Init(UART_HandleTypeDef* huart);
void HAL_UART_MspInit(UART_HandleTypeDef* huart);
HAL_StatusTypeDef HAL_UART_Transmit(UART_HandleTypeDef* huart, const uint8_t* pData, uint16_t Size,
                                    uint32_t Timeout);
// Entry of the USART interrupt; with no interrupt source enabled there is nothing to serve.
void HAL_UART_IRQHandler(UART_HandleTypeDef* huart);

} // extern "C"
