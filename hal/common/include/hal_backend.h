// What each backend does for the HAL calls whose checks and handle logic are shared in
// hal/common: the part that drives the chip (or its model).
#pragma once

#include "hal_i2c.h"
#include "hal_pcd.h"
#include "hal_rcc.h"
#include "hal_uart.h"

#include <cstdint>

// Re-selects the MSI range and calibration of the record (which names the MSI).
HAL_StatusTypeDef hal_rcc_msi_config(const RCC_OscInitTypeDef& osc);
// Leaves the main PLL as the record asks: untouched, off, or programmed and locked.
HAL_StatusTypeDef hal_rcc_pll_config(const RCC_PLLInitTypeDef& pll);
// Masks the USB cell's interrupts, puts it in device mode and resets it, sets address 0 (and
// LPM if asked) and disconnects it.
void hal_pcd_cell_init(const PCD_HandleTypeDef& hpcd);

// Programs timing, own addresses and modes of I2C1, and leaves it enabled.
void hal_i2c_configure(const I2C_HandleTypeDef& hi2c);

enum class I2cFilter : uint8_t { Analog, Digital };
// Sets one noise filter (ANFOFF as I2C_ANALOGFILTER_x, or the DNF count) with the peripheral
// off meanwhile. HAL_OK, or HAL_BUSY when the backend finds the peripheral busy.
HAL_StatusTypeDef hal_i2c_filter_set(const I2C_HandleTypeDef& hi2c, I2cFilter filter,
                                     uint32_t value);

// Carries out one call of the register protocol, its arguments checked (1 or 2 address bytes,
// the most significant first, then 1 or more data bytes), ended by a stop, and leaves the
// peripheral ready for the next. `timeout` counts in ms from the call's entry. Returns the
// HAL_I2C_ERROR_x bits met: HAL_I2C_ERROR_NONE when every byte went through.
uint32_t hal_i2c_mem_transfer(I2C_TypeDef* i2c, uint16_t dev_address, uint16_t mem_address,
                              uint32_t mem_bytes, uint8_t* data, uint16_t size, uint32_t timeout,
                              bool read);

// How long the set-up waits for the transmitter to report itself enabled.
inline constexpr uint32_t UART_TEACK_TIMEOUT = 10U; // ms

// The kernel clock of USART2 as the clock set-up selects it.
uint32_t hal_uart_kernel_hz();
// Disables the USART, so that it sends nothing until it is programmed again.
void hal_uart_disable(const UART_HandleTypeDef& huart);
// Programs frame format and divider, enables the USART and, with the transmitter asked for,
// waits (bounded) until it reports itself enabled: HAL_OK, or HAL_TIMEOUT.
HAL_StatusTypeDef hal_uart_enable(const UART_HandleTypeDef& huart, uint32_t brr);
// Sends the bytes, each once the previous has left the data register, and waits for the last
// stop bit; HAL_OK, or HAL_TIMEOUT when more than `timeout` ms pass from `tickstart`.
HAL_StatusTypeDef hal_uart_send(const UART_HandleTypeDef& huart, const uint8_t* data, uint16_t size,
                                uint32_t tickstart, uint32_t timeout);
