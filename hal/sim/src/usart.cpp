// USART2 for the shared UART calls: set-up with the baud divider, and polled transmission,
// timed at 10 bits per byte (start, 8 data, stop), on the line only while PA2 routes TX; with
// its bus clock off it neither answers nor drives.
#include "sim/usart.h"

#include "bus_speeds.h"
#include "clock_gates.h"
#include "hal_backend.h"
#include "hal_clock_math.h"
#include "internal.h"
#include "sim/clock.h"
#include "sim/faults.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

constexpr uint64_t BITS_PER_FRAME = 10U;

Usart state; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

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
        if (detail::reaches_pin(chip::USART2_TX)) {
            if (std::string problem = chip::uart_speed_problem(state.bit_period);
                !problem.empty()) {
                detail::warn(std::move(problem)); // the radio's speed, once a byte reaches it
            }
            detail::notify([=](trace::Sink& s) { s.tx(start_bit, byte, state.bit_period); });
        }
        detail::advance_to(detail::after(anchor, (i + 1U) * frame));
    }
    return HAL_OK;
}

// A USART2 whose bus clock is off neither answers nor drives: warned of, once.
bool clocked() {
    if ((clock_tree().apb1enr1 & RCC_APB1ENR1_USART2EN) != 0U) {
        return true;
    }
    detail::warn(chip::unclocked(chip::USART2_BLOCK.name));
    return false;
}

} // namespace

const Usart& usart2() {
    return state;
}

void detail::reset_usart() {
    state = Usart{};
}

} // namespace sim

uint32_t hal_uart_kernel_hz() {
    return sim::usart2_kernel_hz();
}

void hal_uart_disable(const UART_HandleTypeDef& /*huart*/) {
    if (sim::clocked()) {
        sim::state.enabled = false;
    }
}

// The modelled transmitter reports itself enabled at once; an unclocked one never does.
HAL_StatusTypeDef hal_uart_enable(const UART_HandleTypeDef& /*huart*/, uint32_t brr) {
    if (!sim::clocked()) {
        sim::detail::wait_ms_passed(HAL_GetTick(), UART_TEACK_TIMEOUT, "HAL_UART_Init");
        return HAL_TIMEOUT;
    }
    sim::state = sim::Usart{.enabled = true,
                            .brr = brr,
                            .bit_period = hal_math::uart_bit_ps(brr, sim::usart2_kernel_hz())};
    return HAL_OK;
}

// A held line, or an unclocked USART, lets nothing out until the time-out.
HAL_StatusTypeDef hal_uart_send(const UART_HandleTypeDef& /*huart*/, const uint8_t* data,
                                uint16_t size, uint32_t tickstart, uint32_t timeout) {
    if (sim::faults().uart_line_held || !sim::clocked()) {
        sim::detail::wait_ms_passed(tickstart, timeout, "HAL_UART_Transmit");
        return HAL_TIMEOUT;
    }
    return sim::send(data, size, tickstart, timeout);
}

extern "C" {

// No USART2 interrupt source is ever enabled, so an entry finds nothing to serve.
void HAL_UART_IRQHandler(UART_HandleTypeDef* huart) {
    static_cast<void>(huart);
}

} // extern "C"
