// Where the signals of the peripherals the board uses leave the chip: the pin, the alternate
// function that routes the signal there, and whether the line is a bus that needs open drain.
#pragma once

#include <cstdint>

namespace chip {

struct SignalPin {
    const char* signal; // as the reference manual names it
    char port;
    uint8_t pin;
    uint8_t af;
    bool open_drain;
    const char* line; // what the board loses when the signal does not reach it
};

inline constexpr SignalPin USART2_TX{"USART2 TX", 'A', 2, 7, false, "radio line idle"};
inline constexpr SignalPin I2C1_SCL{"I2C1 SCL", 'A', 9, 4, true, "sensor bus idle"};
inline constexpr SignalPin I2C1_SDA{"I2C1 SDA", 'A', 10, 4, true, "sensor bus idle"};
inline constexpr SignalPin USB_DM{"USB DM", 'A', 11, 10, false, "USB disconnected"};
inline constexpr SignalPin USB_DP{"USB DP", 'A', 12, 10, false, "USB disconnected"};

// MODER's values.
inline constexpr uint32_t MODER_INPUT = 0;
inline constexpr uint32_t MODER_OUTPUT = 1;
inline constexpr uint32_t MODER_ALTERNATE = 2;
inline constexpr uint32_t MODER_ANALOG = 3;

// A pin as its MODER, AFR and OTYPER fields set it.
struct PinSetting {
    uint32_t moder;
    uint32_t af;
    bool open_drain;
};

// The peripheral drives the pin only in alternate-function mode with its own AF number.
constexpr bool routes(const SignalPin& signal, const PinSetting& pin) {
    return pin.moder == MODER_ALTERNATE && pin.af == signal.af;
}

} // namespace chip
