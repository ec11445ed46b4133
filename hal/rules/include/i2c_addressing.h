// How a 10-bit I2C address goes on the wire, and what the run says of it: a master in 10-bit mode
// sends the header 11110 A9 A8 R/W first, which no device with a 7-bit address answers.
#pragma once

#include <cstdint>
#include <string>

namespace chip {

// The first byte on the wire for the 10-bit address `sadd` (CR2's SADD) and direction.
constexpr uint8_t ten_bit_header(uint32_t sadd, bool read) {
    return static_cast<uint8_t>(0xF0U | ((sadd >> 7U) & 0x6U) | (read ? 1U : 0U));
}

// True for the first byte of a 10-bit address.
constexpr bool is_ten_bit_header(uint8_t byte) {
    return (byte & 0xF8U) == 0xF0U;
}

// "I2C1 addresses in 10-bit mode: the MPU-6050 answers only its 7-bit address 0x68".
std::string ten_bit_addressing();

} // namespace chip
