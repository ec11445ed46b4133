// I2C set-up: timing, own addresses, modes and the noise filters.
#include "hal_i2c.h"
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

// The filters may change only while the peripheral is off; the handle is held meanwhile.
static HAL_StatusTypeDef filter_set(I2C_HandleTypeDef* hi2c, reg::Field field, uint32_t value) {
    if (hi2c == nullptr || hi2c->State != HAL_I2C_STATE_READY || hi2c->Lock == HAL_LOCKED) {
        return HAL_BUSY;
    }
    hi2c->Lock = HAL_LOCKED;
    hi2c->State = HAL_I2C_STATE_BUSY;
    I2C_TypeDef* const i2c = hi2c->Instance;
    reg::clear(i2c->CR1, I2C_CR1_PE);
    reg::write(i2c->CR1, field, value);
    reg::set(i2c->CR1, I2C_CR1_PE);
    hi2c->State = HAL_I2C_STATE_READY;
    hi2c->Lock = HAL_UNLOCKED;
    return HAL_OK;
}

extern "C" {

HAL_StatusTypeDef HAL_I2C_Init(I2C_HandleTypeDef* hi2c) {
    if (hi2c == nullptr) {
        return HAL_ERROR;
    }
    if (hi2c->State == HAL_I2C_STATE_RESET) {
        hi2c->Lock = HAL_UNLOCKED;
        HAL_I2C_MspInit(hi2c);
    }
    hi2c->State = HAL_I2C_STATE_BUSY;
    I2C_TypeDef* const i2c = hi2c->Instance;
    reg::clear(i2c->CR1, I2C_CR1_PE);
    i2c_configure(i2c, hi2c->Init);
    reg::set(i2c->CR1, I2C_CR1_PE);
    hi2c->ErrorCode = HAL_I2C_ERROR_NONE;
    hi2c->State = HAL_I2C_STATE_READY;
    return HAL_OK;
}

// I2C_ANALOGFILTER_x is the ANFOFF bit in place.
HAL_StatusTypeDef HAL_I2CEx_ConfigAnalogFilter(I2C_HandleTypeDef* hi2c, uint32_t AnalogFilter) {
    return filter_set(hi2c, I2C_CR1_ANFOFF, AnalogFilter >> I2C_CR1_ANFOFF.shift);
}

HAL_StatusTypeDef HAL_I2CEx_ConfigDigitalFilter(I2C_HandleTypeDef* hi2c, uint32_t DigitalFilter) {
    return filter_set(hi2c, I2C_CR1_DNF, DigitalFilter);
}

} // extern "C"
