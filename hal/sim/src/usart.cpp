// The UART HAL calls on USART2: set-up with the baud divider, and polled transmission, timed
// at 10 bits per byte (start, 8 data, stop).
#include "sim/usart.h"

#include "hal_clock_math.h"
#include "internal.h"
#include "sim/clock.h"
#include "sim/faults.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

constexpr uint64_t BITS_PER_FRAME = 10U;

Usart state; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Holds the handle locked and busy for one transmission, and leaves it ready and unlocked however
// the transmission ends.
class Transmission {
  public:
    explicit Transmission(UART_HandleTypeDef& handle) : handle_(handle) {
        handle_.Lock = HAL_LOCKED;
        handle_.ErrorCode = HAL_UART_ERROR_NONE;
        handle_.gState = HAL_UART_STATE_BUSY_TX;
    }
    Transmission(const Transmission&) = delete;
    Transmission& operator=(const Transmission&) = delete;
    Transmission(Transmission&&) = delete;
    Transmission& operator=(Transmission&&) = delete;
    ~Transmission() {
        handle_.gState = HAL_UART_STATE_READY;
        handle_.Lock = HAL_UNLOCKED;
    }

  private:
    UART_HandleTypeDef& handle_;
};

// Each byte's start bit follows the previous stop bit; the call returns after the last stop bit.
HAL_StatusTypeDef send(const uint8_t* data, uint16_t size, uint32_t tickstart, uint32_t timeout) {
    const Nanoseconds anchor = now();
    const Picoseconds frame = BITS_PER_FRAME * state.bit_period;
    for (uint16_t i = 0; i < size; ++i) {
        if (detail::ms_passed(tickstart, timeout)) {
            return HAL_TIMEOUT;
        }
        const uint8_t byte = data[i]; // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        const Nanoseconds start_bit = now();
        detail::notify([=](trace::Sink& s) { s.tx(start_bit, byte, state.bit_period); });
        detail::advance_to(detail::after(anchor, (i + 1U) * frame));
    }
    return HAL_OK;
}

} // namespace

const Usart& usart2() {
    return state;
}

void detail::reset_usart() {
    state = Usart{};
}

} // namespace sim

extern "C" {

// Only USART2 is modelled. A failed set-up leaves the handle busy, so it refuses to transmit.
HAL_StatusTypeDef HAL_UART_Init(UART_HandleTypeDef* huart) {
    if (huart == nullptr || huart->Instance != USART2) {
        return HAL_ERROR;
    }
    if (huart->gState == HAL_UART_STATE_RESET) {
        huart->Lock = HAL_UNLOCKED;
        HAL_UART_MspInit(huart);
    }
    huart->gState = HAL_UART_STATE_BUSY;
    sim::state.enabled = false;
    const uint32_t kernel_hz = sim::usart2_kernel_hz();
    if (huart->Init.BaudRate == 0U || kernel_hz == 0U) {
        return HAL_ERROR;
    }
    const uint32_t brr = hal_math::uart_brr(kernel_hz, huart->Init.BaudRate);
    if (brr < hal_math::UART_BRR_MIN || brr > hal_math::UART_BRR_MAX) {
        return HAL_ERROR;
    }
    sim::state = sim::Usart{
        .enabled = true, .brr = brr, .bit_period = hal_math::uart_bit_ps(brr, kernel_hz)};
    huart->ErrorCode = HAL_UART_ERROR_NONE;
    huart->gState = HAL_UART_STATE_READY;
    return HAL_OK;
}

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
    const uint32_t tickstart = HAL_GetTick();
    const sim::Transmission transmission(*huart);
    if (sim::faults().uart_line_held) {
        sim::detail::wait_ms_passed(tickstart, Timeout, __func__);
        return HAL_TIMEOUT;
    }
    return sim::send(pData, Size, tickstart, Timeout);
}

// No USART2 interrupt source is ever enabled, so an entry finds nothing to serve.
void HAL_UART_IRQHandler(UART_HandleTypeDef* huart) {
    static_cast<void>(huart);
}

} // extern "C"
