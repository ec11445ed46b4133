/* A bring-up in the firmware's order, at register level: 80 MHz from MSI through the PLL,
   4 flash wait states, PA8 high, USART2 at 9600 baud, I2C1 at 100 kHz; then it reads one
   register of the device at 0x68, sends it on USART2, drives PA8 low and finishes.
   CONTROL_LOOP: then the shape of the firmware's control loop. DATA_READY: then it wakes the
   sensor at a 1 kHz sample rate and, SAMPLES times, polls INT_STATUS until a sample is ready
   and reads GYRO_XOUT in one burst, keeping each with the tick it came at. FIFO_READ: then it
   wakes the sensor at 1 kHz with GYRO_XOUT going to the FIFO, waits 20 ticks, and reads the
   FIFO's count and then its bytes in one burst. */
#include "test_chip.h"

#define RCC_CR REG(0x40021000)
#define RCC_CFGR REG(0x40021008)
#define RCC_PLLCFGR REG(0x4002100C)
#define FLASH_ACR REG(0x40022000)
#define GPIOA_AFRL REG(0x48000020)
#define GPIOA_AFRH REG(0x48000024)
#define GPIOA_OTYPER REG(0x48000004)
#define I2C1_CR1 REG(0x40005400)
#define I2C1_CR2 REG(0x40005404)
#define I2C1_TIMINGR REG(0x40005410)
#define I2C1_ISR REG(0x40005418)
#define I2C1_ICR REG(0x4000541C)
#define I2C1_RXDR REG(0x40005424)
#define I2C1_TXDR REG(0x40005428)

volatile uint32_t ticks;
volatile uint32_t value_read;
#ifdef FIFO_READ
#define FIFO_MOST 64u
volatile uint32_t fifo_count;
volatile uint8_t fifo_bytes[FIFO_MOST];
#endif
#ifdef DATA_READY
#define SAMPLES 50u
volatile int16_t samples[SAMPLES];
volatile uint32_t sample_ticks[SAMPLES];
volatile uint32_t polls; /* INT_STATUS reads in all */
#endif

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

static void wait_set(volatile uint32_t* reg, uint32_t bits) {
    while ((*reg & bits) != bits) {
    }
}

static void clocks(void) {
    RCC_PLLCFGR = (1u << 24) | (40u << 8) | 1u; /* MSI, M 1, N 40, R /2 on */
    RCC_CR |= 1u << 24;
    wait_set(&RCC_CR, 1u << 25);
    FLASH_ACR = (FLASH_ACR & ~7u) | 4u;
    RCC_CFGR |= 3u;
    while ((RCC_CFGR & 0xCu) != 0xCu) {
    }
    systick_start(79999);
}

static void pins(void) {
    RCC_AHB2ENR |= 1u;
    GPIOA_BSRR = 1u << 8;
    GPIOA_MODER = (GPIOA_MODER & ~((3u << 4) | (3u << 16) | (3u << 18) | (3u << 20))) | (2u << 4) |
                  (1u << 16) | (2u << 18) | (2u << 20);
    GPIOA_OTYPER |= (1u << 9) | (1u << 10);
    GPIOA_AFRL = (GPIOA_AFRL & ~(0xFu << 8)) | (7u << 8);
    GPIOA_AFRH = (GPIOA_AFRH & ~0xFF0u) | (4u << 4) | (4u << 8);
}

static void send(uint8_t byte) {
    USART2_TDR = byte;
    wait_set(&USART2_ISR, 1u << 6);
}

#ifdef CONTROL_LOOP
static void delay(uint32_t ms) {
    const uint32_t start = ticks;
    while (ticks - start < ms + 1) {
    }
}
#endif

static uint8_t read_register(uint8_t reg) {
    I2C1_CR2 = (0x68u << 1) | (1u << 16) | (1u << 13);
    wait_set(&I2C1_ISR, 1u << 1);
    I2C1_TXDR = reg;
    wait_set(&I2C1_ISR, 1u << 6);
    I2C1_CR2 = (0x68u << 1) | (1u << 10) | (1u << 16) | (1u << 25) | (1u << 13);
    wait_set(&I2C1_ISR, 1u << 2);
    const uint8_t value = (uint8_t)I2C1_RXDR;
    wait_set(&I2C1_ISR, 1u << 5);
    I2C1_ICR = 1u << 5;
    return value;
}

#if defined(DATA_READY) || defined(FIFO_READ)
static void write_register(uint8_t reg, uint8_t value) {
    I2C1_CR2 = (0x68u << 1) | (2u << 16) | (1u << 25) | (1u << 13);
    wait_set(&I2C1_ISR, 1u << 1);
    I2C1_TXDR = reg;
    wait_set(&I2C1_ISR, 1u << 1);
    I2C1_TXDR = value;
    wait_set(&I2C1_ISR, 1u << 5);
    I2C1_ICR = 1u << 5;
}

#endif

#ifdef FIFO_READ
/* `count` bytes from `reg` on, in one burst. */
static void read_bytes(uint8_t reg, uint32_t count, volatile uint8_t* out) {
    I2C1_CR2 = (0x68u << 1) | (1u << 16) | (1u << 13);
    wait_set(&I2C1_ISR, 1u << 1);
    I2C1_TXDR = reg;
    wait_set(&I2C1_ISR, 1u << 6);
    I2C1_CR2 = (0x68u << 1) | (1u << 10) | (count << 16) | (1u << 25) | (1u << 13);
    for (uint32_t n = 0; n < count; ++n) {
        wait_set(&I2C1_ISR, 1u << 2);
        out[n] = (uint8_t)I2C1_RXDR;
    }
    wait_set(&I2C1_ISR, 1u << 5);
    I2C1_ICR = 1u << 5;
}

static void read_fifo(void) {
    write_register(0x19, 7);    /* SMPLRT_DIV: 8 kHz / 8 */
    write_register(0x23, 0x40); /* FIFO_EN: GYRO_XOUT */
    write_register(0x6A, 0x40); /* USER_CTRL: the FIFO on */
    write_register(0x6B, 0);    /* awake */
    const uint32_t start = ticks;
    while (ticks - start < 20u) {
    }
    volatile uint8_t count[2];
    read_bytes(0x72, 2, count);
    fifo_count = ((uint32_t)count[0] << 8) | count[1];
    read_bytes(0x74, fifo_count < FIFO_MOST ? fifo_count : FIFO_MOST, fifo_bytes);
}
#endif

#ifdef DATA_READY
/* Two registers from `reg` on, in one burst: one sample. */
static int16_t read_word(uint8_t reg) {
    I2C1_CR2 = (0x68u << 1) | (1u << 16) | (1u << 13);
    wait_set(&I2C1_ISR, 1u << 1);
    I2C1_TXDR = reg;
    wait_set(&I2C1_ISR, 1u << 6);
    I2C1_CR2 = (0x68u << 1) | (1u << 10) | (2u << 16) | (1u << 25) | (1u << 13);
    wait_set(&I2C1_ISR, 1u << 2);
    const uint32_t high = I2C1_RXDR;
    wait_set(&I2C1_ISR, 1u << 2);
    const uint32_t low = I2C1_RXDR;
    wait_set(&I2C1_ISR, 1u << 5);
    I2C1_ICR = 1u << 5;
    return (int16_t)((high << 8) | low);
}

static void poll_samples(void) {
    write_register(0x19, 7); /* SMPLRT_DIV: 8 kHz / 8 */
    write_register(0x6B, 0); /* awake */
    for (uint32_t n = 0; n < SAMPLES; ++n) {
        do {
            ++polls;
        } while ((read_register(0x3A) & 1u) == 0);
        samples[n] = read_word(0x43);
        sample_ticks[n] = ticks;
    }
}
#endif

int main(void) {
    clocks();
    pins();
    RCC_APB1ENR1 |= (1u << 17) | (1u << 21);
    USART2_BRR = 8333;
    USART2_CR1 = (1u << 3) | 1u;
    wait_set(&USART2_ISR, 1u << 21);
    I2C1_TIMINGR = 0x10909CEC;
    I2C1_CR1 = 1u;
    value_read = read_register(0x75);
    send((uint8_t)value_read);
    GPIOA_BSRR = 1u << 24;
#ifdef DATA_READY
    poll_samples();
#endif
#ifdef FIFO_READ
    read_fifo();
#endif
#ifdef CONTROL_LOOP
    /* The shape of the firmware's control loop: a sensor read, 10 ms, a byte, 25 ms. */
    for (;;) {
        value_read = read_register(0x43);
        delay(10);
        send((uint8_t)value_read);
        delay(25);
    }
#endif
    return 0;
}
