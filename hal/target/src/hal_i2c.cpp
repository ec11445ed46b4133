// I2C1 set-up on the registers: timing, own addresses, modes and the noise filters.
#include "hal_backend.h"
#include "i2c_regs.h"

// The mode values of I2C_InitTypeDef are register values in place.
static void i2c_configure(I2C_TypeDef* i2c, const I2C_InitTypeDef& init) {
    i2c->TIMINGR = init.Timing & ~I2C_TIMINGR_RESERVED_MASK;
    reg::clear(i2c->OAR1, I2C_OAR1_OA1EN);
    const bool ten_bit = init.AddressingMode != I2C_ADDRESSINGMODE_7BIT;
    if (init.OwnAddress1 != 0U) {
        i2c->OAR1 = I2C_OAR1_OA1EN.mask() | (ten_bit ? I2C_OAR1_OA1MODE.mask() : 0U) |
                    (init.OwnAddress1 & I2C_OAR1_OA1.mask());
    }
    i2c->CR2 = ten_bit ? I2C_CR2_ADD10.mask() : 0U;
    reg::clear(i2c->OAR2, I2C_OAR2_OA2EN);
    i2c->OAR2 = (init.DualAddressMode & I2C_OAR2_OA2EN.mask()) |
                (init.OwnAddress2 & I2C_OAR2_OA2.mask()) |
                (init.OwnAddress2Masks & I2C_OAR2_OA2MSK.mask());
    reg::modify(i2c->CR1, I2C_CR1_GCEN.mask() | I2C_CR1_NOSTRETCH.mask(),
                (init.GeneralCallMode & I2C_CR1_GCEN.mask()) |
                    (init.NoStretchMode & I2C_CR1_NOSTRETCH.mask()));
}

void hal_i2c_configure(const I2C_HandleTypeDef& hi2c) {
    I2C_TypeDef* const i2c = hi2c.Instance;
    reg::clear(i2c->CR1, I2C_CR1_PE);
    i2c_configure(i2c, hi2c.Init);
    reg::set(i2c->CR1, I2C_CR1_PE);
}

// I2C_ANALOGFILTER_x is the ANFOFF bit in place.
HAL_StatusTypeDef hal_i2c_filter_set(const I2C_HandleTypeDef& hi2c, I2cFilter filter,
                                     uint32_t value) {
    I2C_TypeDef* const i2c = hi2c.Instance;
    reg::clear(i2c->CR1, I2C_CR1_PE);
    if (filter == I2cFilter::Analog) {
        reg::write(i2c->CR1, I2C_CR1_ANFOFF, value >> I2C_CR1_ANFOFF.shift);
    } else {
        reg::write(i2c->CR1, I2C_CR1_DNF, value);
    }
    reg::set(i2c->CR1, I2C_CR1_PE);
    return HAL_OK;
}
