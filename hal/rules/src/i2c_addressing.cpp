#include "i2c_addressing.h"

namespace chip {

std::string ten_bit_addressing() {
    return "I2C1 addresses in 10-bit mode: the MPU-6050 answers only its 7-bit address 0x68";
}

} // namespace chip
