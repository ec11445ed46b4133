// The bench every contract row runs on, the same for both backends: the devices on I2C1 (their
// models live on the host, behind the simulated bus or the emulated I2C1), the patterns the
// buffers start with, and the board's clock set-up.
#pragma once

#include <cstdint>

namespace contract {

// 7-bit addresses of the devices on I2C1.
inline constexpr uint8_t SENSOR = 0x68;      // 8-bit register pointer; acknowledges everything
inline constexpr uint8_t EEPROM = 0x50;      // 16-bit register pointer
inline constexpr uint8_t NO_REGISTER = 0x69; // refuses the register address
inline constexpr uint8_t NO_READ = 0x6A;     // refuses to be addressed for a read
inline constexpr uint8_t NO_DATA = 0x6B;     // takes the register address, refuses data
inline constexpr uint8_t SENTINEL = 0x6C;    // addressed only by calls that must be refused
inline constexpr uint8_t ABSENT = 0x51;      // nobody

// What the devices hold before a run: SENSOR_FIRST + i at SENSOR_REG + i, EEPROM_FIRST + i at
// EEPROM_REG + i.
inline constexpr uint16_t SENSOR_REG = 0x43;
inline constexpr uint8_t SENSOR_FIRST = 0xA0;
inline constexpr uint16_t EEPROM_REG = 0x0102;
inline constexpr uint8_t EEPROM_FIRST = 0xE0;

// A read buffer starts filled with FILL; a write buffer holds WRITTEN_FIRST + i.
inline constexpr uint8_t FILL = 0x5A;
inline constexpr uint8_t WRITTEN_FIRST = 0x30;
inline constexpr uint32_t BUFFER_SIZE = 200;

// The board around the chip during a row. On the emulator a board holds for a whole run of the
// program, so a row's board only decides which run's record is checked: every row must stay
// off the sentinel on every board.
enum class Board : uint32_t {
    Plain,
    BusStuck, // a device holds SDA low: I2C1 finds the bus busy for ever
};

// HAL_Init and the board's clocks: 80 MHz from the MSI through the PLL, 4 flash wait states.
// False when a step fails.
bool start_board();

} // namespace contract
