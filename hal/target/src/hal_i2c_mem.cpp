// I2C master transfers of the register protocol: the register address, then the data, as one
// write ended by a stop, or as a write followed by a read after a repeated start.
#include "hal_backend.h"
#include "hal_tick.h"
#include "i2c_regs.h"
#include "wait.h"

static constexpr uint32_t I2C_RESET_TIMEOUT = 1U; // ms
static constexpr uint32_t I2C_ISR_ERRORS =
    I2C_ISR_BERR.mask() | I2C_ISR_ARLO.mask() | I2C_ISR_OVR.mask();

namespace {

// One transfer in progress: its peripheral, its deadline and the errors met so far.
struct Transfer {
    I2C_TypeDef* i2c;
    uint32_t tickstart;
    uint32_t timeout;
    uint32_t error;
};

} // namespace

static bool expired(const Transfer& t) {
    return (HAL_GetTick() - t.tickstart) > t.timeout;
}

// Bus errors, lost arbitration and overrun, each cleared and recorded.
static bool bus_error(Transfer& t, uint32_t isr) {
    const uint32_t flags = isr & I2C_ISR_ERRORS;
    if (flags == 0U) {
        return false;
    }
    t.i2c->ICR = flags;
    t.error |= (reg::is_set(isr, I2C_ISR_BERR) ? HAL_I2C_ERROR_BERR : 0U) |
               (reg::is_set(isr, I2C_ISR_ARLO) ? HAL_I2C_ERROR_ARLO : 0U) |
               (reg::is_set(isr, I2C_ISR_OVR) ? HAL_I2C_ERROR_OVR : 0U);
    return true;
}

// A missing acknowledge makes the master send a stop of its own; wait for it, then clear both.
static bool acknowledge_failure(Transfer& t, uint32_t isr) {
    if (!reg::is_set(isr, I2C_ISR_NACKF)) {
        return false;
    }
    I2C_TypeDef* const i2c = t.i2c;
    (void)wait_until([i2c] { return reg::is_set(i2c->ISR, I2C_ISR_STOPF); }, t.tickstart,
                     t.timeout);
    i2c->ICR = I2C_ICR_NACKCF.mask() | I2C_ICR_STOPCF.mask();
    t.error |= HAL_I2C_ERROR_AF;
    return true;
}

// Waits for a flag of ISR, given as its mask (a plain word: it stays in a register); false on
// a failure of the bus or the transfer's time-out.
static bool wait_flag(Transfer& t, uint32_t flag) {
    for (;;) {
        const uint32_t isr = t.i2c->ISR;
        if ((isr & flag) != 0U) {
            return true;
        }
        if (acknowledge_failure(t, isr) || bus_error(t, isr)) {
            return false;
        }
        if (expired(t)) {
            t.error |= HAL_I2C_ERROR_TIMEOUT;
            return false;
        }
    }
}

static bool wait_bus_free(Transfer& t) {
    I2C_TypeDef* const i2c = t.i2c;
    const bool free = wait_until([i2c] { return !reg::is_set(i2c->ISR, I2C_ISR_BUSY); },
                                 t.tickstart, I2C_TIMEOUT_BUSY);
    if (!free) {
        t.error |= HAL_I2C_ERROR_TIMEOUT;
    }
    return free;
}

// The count and end of the next chunk: up to 255 bytes, reloaded while more follow, and a stop
// sent by the hardware after the last.
static uint32_t chunk_bits(uint32_t remaining) {
    const bool more = remaining > I2C_NBYTES_MAX;
    return I2C_CR2_NBYTES.val(more ? I2C_NBYTES_MAX : remaining) |
           (more ? I2C_CR2_RELOAD.mask() : I2C_CR2_AUTOEND.mask());
}

static constexpr uint32_t CR2_TRANSFER_MASK =
    I2C_CR2_SADD.mask() | I2C_CR2_RD_WRN.mask() | I2C_CR2_START.mask() | I2C_CR2_STOP.mask() |
    I2C_CR2_NBYTES.mask() | I2C_CR2_RELOAD.mask() | I2C_CR2_AUTOEND.mask();

static void start(const Transfer& t, uint16_t dev, bool read, uint32_t bits) {
    reg::modify(t.i2c->CR2, CR2_TRANSFER_MASK,
                I2C_CR2_SADD.val(dev) | (read ? I2C_CR2_RD_WRN.mask() : 0U) | bits |
                    I2C_CR2_START.mask());
}

// Between chunks: once the previous one is through (TCR), the count of the next. Inlined in
// the byte loops, where it costs no frame of its own on the deepest stack path.
[[gnu::always_inline]] static inline bool next_chunk(Transfer& t, uint32_t done, uint32_t total) {
    if (done == 0U || done % I2C_NBYTES_MAX != 0U) {
        return true;
    }
    if (!wait_flag(t, I2C_ISR_TCR.mask())) {
        return false;
    }
    reg::modify(t.i2c->CR2, I2C_CR2_NBYTES.mask() | I2C_CR2_RELOAD.mask() | I2C_CR2_AUTOEND.mask(),
                chunk_bits(total - done));
    return true;
}

static bool wait_stop(Transfer& t) {
    if (!wait_flag(t, I2C_ISR_STOPF.mask())) {
        return false;
    }
    t.i2c->ICR = I2C_ICR_STOPCF.mask();
    reg::modify(t.i2c->CR2, CR2_TRANSFER_MASK, 0U);
    return true;
}

static uint8_t address_byte(uint16_t mem, uint32_t index, uint32_t size) {
    return static_cast<uint8_t>(mem >> (8U * (size - 1U - index)));
}

// Register address and data as one stream of bytes.
static bool write_stream(Transfer& t, uint16_t dev, uint16_t mem, uint32_t mem_size,
                         const uint8_t* data, uint32_t size) {
    const uint32_t total = mem_size + size;
    start(t, dev, false, chunk_bits(total));
    for (uint32_t i = 0; i < total; ++i) {
        if (!next_chunk(t, i, total) || !wait_flag(t, I2C_ISR_TXIS.mask())) {
            return false;
        }
        t.i2c->TXDR = i < mem_size ? address_byte(mem, i, mem_size) : data[i - mem_size];
    }
    return wait_stop(t);
}

// The register address ends without a stop (TC), so the read follows after a repeated start.
static bool read_stream(Transfer& t, uint16_t dev, uint16_t mem, uint32_t mem_size, uint8_t* data,
                        uint32_t size) {
    start(t, dev, false, I2C_CR2_NBYTES.val(mem_size));
    for (uint32_t i = 0; i < mem_size; ++i) {
        if (!wait_flag(t, I2C_ISR_TXIS.mask())) {
            return false;
        }
        t.i2c->TXDR = address_byte(mem, i, mem_size);
    }
    if (!wait_flag(t, I2C_ISR_TC.mask())) {
        return false;
    }
    start(t, dev, true, chunk_bits(size));
    for (uint32_t i = 0; i < size; ++i) {
        if (!next_chunk(t, i, size) || !wait_flag(t, I2C_ISR_RXNE.mask())) {
            return false;
        }
        data[i] = static_cast<uint8_t>(t.i2c->RXDR);
    }
    return wait_stop(t);
}

// After a failure: a software reset (PE off, seen off, on again) releases the lines, empties
// TXDR and clears every flag, so that the next transfer starts clean.
static void recover(const Transfer& t) {
    I2C_TypeDef* const i2c = t.i2c;
    reg::modify(i2c->CR2, CR2_TRANSFER_MASK, 0U);
    reg::clear(i2c->CR1, I2C_CR1_PE);
    (void)wait_until([i2c] { return !reg::is_set(i2c->CR1, I2C_CR1_PE); }, HAL_GetTick(),
                     I2C_RESET_TIMEOUT);
    reg::set(i2c->CR1, I2C_CR1_PE);
}

uint32_t hal_i2c_mem_transfer(I2C_TypeDef* i2c, uint16_t dev_address, uint16_t mem_address,
                              uint32_t mem_bytes, uint8_t* data, uint16_t size, uint32_t timeout,
                              bool read) {
    Transfer t{i2c, HAL_GetTick(), timeout, HAL_I2C_ERROR_NONE};
    const bool done = wait_bus_free(t) &&
                      (read ? read_stream(t, dev_address, mem_address, mem_bytes, data, size)
                            : write_stream(t, dev_address, mem_address, mem_bytes, data, size));
    if (!done) {
        recover(t);
    }
    return t.error;
}
