// The HAL contract on the target backend: every row of the tables, in order, on the chip with
// the firmware's start-up, handlers and hooks. Each row's record stays in memory for the host to
// read once the program has stopped in contract_done.
#include "main.h"
#include "contract/run.h"

extern "C" {

UART_HandleTypeDef huart2; // served by the firmware's USART2 interrupt entry
[[gnu::used]] contract::I2cOutcome i2c_outcomes[contract::I2C_CASE_COUNT];
[[gnu::used]] contract::UartOutcome uart_outcomes[contract::UART_CASE_COUNT];

// Kept out of line, so that a halt names the place it stopped in.
[[gnu::noinline]] void Error_Handler(void) {
    __disable_irq();
    for (;;) {
        __NOP();
    }
}

[[noreturn, gnu::noinline]] void contract_done(void) {
    __disable_irq();
    for (;;) {
        __NOP();
    }
}

} // extern "C"

int main() {
    huart2.Instance = USART2;
    if (!contract::start_board()) {
        Error_Handler();
    }
    for (uint32_t i = 0; i < contract::I2C_CASE_COUNT; ++i) {
        i2c_outcomes[i] = contract::run_i2c(contract::I2C_CASES[i]);
    }
    for (uint32_t i = 0; i < contract::UART_CASE_COUNT; ++i) {
        uart_outcomes[i] = contract::run_uart(contract::UART_CASES[i]);
    }
    contract_done();
}
