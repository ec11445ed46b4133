// One UART row: a handle as the row says, one call, and what it left.
#include "contract/run.h"
#include "stm32l4xx_hal.h"

#include <array>

namespace contract {

namespace {

UART_HandleTypeDef handle_for(const UartCase& row) {
    UART_HandleTypeDef handle{};
    handle.Instance = USART2;
    handle.Init.BaudRate = 9600;
    handle.Init.WordLength = UART_WORDLENGTH_8B;
    handle.Init.StopBits = UART_STOPBITS_1;
    handle.Init.Parity = UART_PARITY_NONE;
    handle.Init.Mode = UART_MODE_TX;
    handle.Init.OverSampling = UART_OVERSAMPLING_16;
    if (row.call == UartCall::Transmit) {
        (void)HAL_UART_Init(&handle);
    }
    handle.gState = row.state;
    handle.Lock = row.lock;
    handle.Instance = instance_at<USART_TypeDef>(row.instance);
    handle.Init.BaudRate = row.baud;
    handle.Init.OverSampling = row.oversampling;
    return handle;
}

} // namespace

UartOutcome run_uart(const UartCase& row) {
    UART_HandleTypeDef handle = handle_for(row);
    UART_HandleTypeDef* const target = row.null_handle ? nullptr : &handle;
    const std::array<uint8_t, UART_BUFFER_SIZE> bytes{};
    UartOutcome outcome{};
    if (row.call == UartCall::Init) {
        outcome.status = HAL_UART_Init(target);
    } else {
        outcome.status = HAL_UART_Transmit(target, row.null_buffer ? nullptr : bytes.data(),
                                           row.size, row.timeout);
    }
    outcome.state = handle.gState;
    outcome.lock = handle.Lock;
    outcome.error = handle.ErrorCode;
    outcome.then =
        row.call == UartCall::Init ? HAL_UART_Transmit(target, bytes.data(), 1, 100U) : HAL_OK;
    outcome.ran = RAN;
    return outcome;
}

} // namespace contract
