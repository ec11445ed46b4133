// The motion transmitter: rest-band calibration, motion-to-command mapping and the serial
// command link, driven by one endless control loop.
#include "main.h"

#include "mpu6050_scale.h"

#include <cstdint>

// MPU-6050 register protocol.
static constexpr uint16_t MPU6050_ADDR = 0xD0; // 7-bit address 0x68, shifted left
static constexpr uint16_t WHO_AM_I_REG = 0x75;
static constexpr uint16_t PWR_MGMT_1_REG = 0x6B;
static constexpr uint16_t SMPLRT_DIV_REG = 0x19;
static constexpr uint16_t ACCEL_CONFIG_REG = 0x1C;
static constexpr uint16_t GYRO_CONFIG_REG = 0x1B;
static constexpr uint16_t GYRO_XOUT_H_REG = 0x43;
static constexpr uint8_t MPU6050_IDENTITY = 0x68;
static constexpr uint32_t MPU6050_TIMEOUT = 1000; // ms

static constexpr uint16_t BUFFER_LEN = 1;
static constexpr uint32_t UART_TIMEOUT = 100; // ms

static constexpr int CALIB_SAMPLES = 50;
static constexpr uint32_t CALIB_PERIOD = 100; // ms
static constexpr uint32_t MAPPING_DELAY = 10; // ms
static constexpr uint32_t LINK_DELAY = 25;    // ms
static constexpr int MOV_DEAD_BAND = 10;      // excess that moves no accumulator
static constexpr int MOV_BOUND_BACKOFF = 10;  // how far inside the bound a runaway is set back

extern "C" {

[[gnu::used]] int16_t min_zval = 128;
[[gnu::used]] int16_t max_zval = -128;
[[gnu::used]] int16_t min_yval = 128;
[[gnu::used]] int16_t max_yval = -128;

int16_t Gyro_X_RAW = 0;
int16_t Gyro_Y_RAW = 0;
int16_t Gyro_Z_RAW = 0;
[[gnu::used]] float Gx = 0.0F;
[[gnu::used]] float Gy = 0.0F;
[[gnu::used]] float Gz = 0.0F;

[[gnu::used]] int16_t newzval = 0;
[[gnu::used]] int16_t newyval = 0;
int16_t mov1 = 0;
int16_t mov2 = 0;
[[gnu::used]] int16_t movFB = 0;
[[gnu::used]] int16_t movLR = 0;
[[gnu::used]] int16_t BV = 0;

int sensitivity = 2;
int sens_max = 250;
int sens_min = 100;

int16_t Mov_value = 0;
uint8_t TX_BUFFER[BUFFER_LEN] = {0};

I2C_HandleTypeDef hi2c1;
UART_HandleTypeDef huart2;
PCD_HandleTypeDef hpcd_USB_FS;

} // extern "C"

// The part of a rate beyond its band, truncated toward zero; 0 inside the band. Of an inverted
// band both tests hold, and the upper one, made second, decides.
static int16_t band_excess(float rate, int16_t lower, int16_t upper) {
    int16_t excess = 0;
    if (rate < static_cast<float>(lower)) {
        excess = static_cast<int16_t>(rate - static_cast<float>(lower));
    }
    if (rate > static_cast<float>(upper)) {
        excess = static_cast<int16_t>(rate - static_cast<float>(upper));
    }
    return excess;
}

// Adds an excess outside the dead band to an accumulator, as a step of excess / sensitivity.
// The bound is tested before the step: an accumulator found beyond it is set back inside it
// instead.
static int16_t accumulate(int16_t excess, int16_t* step, int16_t acc) {
    if (excess >= -MOV_DEAD_BAND && excess <= MOV_DEAD_BAND) {
        *step = 0;
        return acc;
    }
    *step = static_cast<int16_t>(excess / sensitivity);
    if (acc >= -sens_max && acc <= sens_max) {
        return static_cast<int16_t>(acc + *step);
    }
    if (acc < -sens_max) {
        return static_cast<int16_t>(MOV_BOUND_BACKOFF - sens_max);
    }
    return static_cast<int16_t>(sens_max - MOV_BOUND_BACKOFF);
}

// Each test that holds overwrites the code, so the y accumulator takes precedence.
static int16_t select_command() {
    int16_t code = BV;
    if (movFB > sens_min) {
        code = MOV_FB_PLUS;
    }
    if (movFB < -sens_min) {
        code = MOV_FB_MINUS;
    }
    if (movFB >= -sens_min && movFB <= sens_min && movLR >= -sens_min && movLR <= sens_min) {
        code = MOV_NEUTRAL;
    }
    if (movLR > sens_min) {
        code = MOV_LR_PLUS;
    }
    if (movLR < -sens_min) {
        code = MOV_LR_MINUS;
    }
    return code;
}

int Gyro2Mov(void) {
    newzval = band_excess(Gz, min_zval, max_zval);
    newyval = band_excess(Gy, min_yval, max_yval);
    movFB = accumulate(newzval, &mov1, movFB);
    movLR = accumulate(newyval, &mov2, movLR);
    HAL_Delay(MAPPING_DELAY);
    BV = select_command();
    return BV;
}

void Send2Blu(int Mov_valuex) {
    TX_BUFFER[0] = static_cast<uint8_t>(Mov_valuex & 0xFF);
    (void)HAL_UART_Transmit(&huart2, TX_BUFFER, BUFFER_LEN, UART_TIMEOUT);
    HAL_Delay(LINK_DELAY);
}

static void MPU6050_Write(uint16_t reg, uint8_t value) {
    uint8_t Data = value;
    (void)HAL_I2C_Mem_Write(&hi2c1, MPU6050_ADDR, reg, I2C_MEMADD_SIZE_8BIT, &Data, 1,
                            MPU6050_TIMEOUT);
}

void MPU6050_Init(void) {
    uint8_t check = 0; // stays 0, and so skips the configuration, if the read fails
    (void)HAL_I2C_Mem_Read(&hi2c1, MPU6050_ADDR, WHO_AM_I_REG, I2C_MEMADD_SIZE_8BIT, &check, 1,
                           MPU6050_TIMEOUT);
    if (check != MPU6050_IDENTITY) {
        return;
    }
    MPU6050_Write(PWR_MGMT_1_REG, 0x00);   // awake, internal 8 MHz oscillator
    MPU6050_Write(SMPLRT_DIV_REG, 0x07);   // 8 kHz gyro output / 8 = 1 kHz samples
    MPU6050_Write(ACCEL_CONFIG_REG, 0x00); // +-2 g
    MPU6050_Write(GYRO_CONFIG_REG, 0x00);  // +-250 dps, 131 LSB per dps
}

static int16_t word(uint8_t high, uint8_t low) {
    return static_cast<int16_t>(static_cast<uint16_t>((high << 8U) | low));
}

void MPU6050_Read_Gyro(void) {
    uint8_t Rec_Data[6] = {0}; // a failed read leaves zeros, so rates of zero
    (void)HAL_I2C_Mem_Read(&hi2c1, MPU6050_ADDR, GYRO_XOUT_H_REG, I2C_MEMADD_SIZE_8BIT, Rec_Data,
                           sizeof Rec_Data, MPU6050_TIMEOUT);
    Gyro_X_RAW = word(Rec_Data[0], Rec_Data[1]);
    Gyro_Y_RAW = word(Rec_Data[2], Rec_Data[3]);
    Gyro_Z_RAW = word(Rec_Data[4], Rec_Data[5]);
    Gx = MPU6050_RawToDps(Gyro_X_RAW);
    Gy = MPU6050_RawToDps(Gyro_Y_RAW);
    Gz = MPU6050_RawToDps(Gyro_Z_RAW);
}

// An edge moves out to the truncated rate unless the rate lies strictly inside it.
static int16_t lower_edge(int16_t edge, float rate) {
    return static_cast<float>(edge) < rate ? edge : static_cast<int16_t>(rate);
}

static int16_t upper_edge(int16_t edge, float rate) {
    return static_cast<float>(edge) > rate ? edge : static_cast<int16_t>(rate);
}

void MPU6050_CALIB(void) {
    for (int i = 0; i < CALIB_SAMPLES; i++) {
        MPU6050_Read_Gyro();
        min_zval = lower_edge(min_zval, Gz);
        max_zval = upper_edge(max_zval, Gz);
        min_yval = lower_edge(min_yval, Gy);
        max_yval = upper_edge(max_yval, Gy);
        HAL_Delay(CALIB_PERIOD);
    }
    HAL_GPIO_WritePin(CALIB_SIGNAL_GPIO_Port, CALIB_SIGNAL_Pin, GPIO_PIN_RESET);
}

void App(void) {
    MPU6050_Init();
    MPU6050_CALIB();
    for (;;) {
        MPU6050_Read_Gyro();
        Mov_value = static_cast<int16_t>(Gyro2Mov());
        Send2Blu(Mov_value);
    }
}

// Board bring-up: the clock tree, the pins and the three peripherals the application uses.

static constexpr uint32_t I2C1_TIMING = 0x10909CEC; // 100 kHz at an 80 MHz kernel clock
static constexpr uint32_t I2C1_DIGITAL_FILTER = 0;  // off
static constexpr uint32_t USART2_BAUD = 9600;
static constexpr uint32_t USB_DEVICE_ENDPOINTS = 8;

extern "C" {

static void MX_GPIO_Init();
static void MX_USB_PCD_Init();
static void MX_USART2_UART_Init();
static void MX_I2C1_Init();

// 80 MHz from the main PLL on the 4 MHz MSI (x40, /2), regulator Range 1, four wait states.
void SystemClock_Config(void) {
    RCC_OscInitTypeDef RCC_OscInitStruct = {};
    RCC_ClkInitTypeDef RCC_ClkInitStruct = {};

    if (HAL_PWREx_ControlVoltageScaling(PWR_REGULATOR_VOLTAGE_SCALE1) != HAL_OK) {
        Error_Handler();
    }
    RCC_OscInitStruct.OscillatorType = RCC_OSCILLATORTYPE_MSI;
    RCC_OscInitStruct.MSIState = RCC_MSI_ON;
    RCC_OscInitStruct.MSICalibrationValue = RCC_MSICALIBRATION_DEFAULT;
    RCC_OscInitStruct.MSIClockRange = RCC_MSIRANGE_6;
    RCC_OscInitStruct.PLL.PLLState = RCC_PLL_ON;
    RCC_OscInitStruct.PLL.PLLSource = RCC_PLLSOURCE_MSI;
    RCC_OscInitStruct.PLL.PLLM = 1;
    RCC_OscInitStruct.PLL.PLLN = 40;
    RCC_OscInitStruct.PLL.PLLP = RCC_PLLP_DIV7;
    RCC_OscInitStruct.PLL.PLLQ = RCC_PLLQ_DIV2;
    RCC_OscInitStruct.PLL.PLLR = RCC_PLLR_DIV2;
    if (HAL_RCC_OscConfig(&RCC_OscInitStruct) != HAL_OK) {
        Error_Handler();
    }
    RCC_ClkInitStruct.ClockType =
        RCC_CLOCKTYPE_HCLK | RCC_CLOCKTYPE_SYSCLK | RCC_CLOCKTYPE_PCLK1 | RCC_CLOCKTYPE_PCLK2;
    RCC_ClkInitStruct.SYSCLKSource = RCC_SYSCLKSOURCE_PLLCLK;
    RCC_ClkInitStruct.AHBCLKDivider = RCC_SYSCLK_DIV1;
    RCC_ClkInitStruct.APB1CLKDivider = RCC_HCLK_DIV1;
    RCC_ClkInitStruct.APB2CLKDivider = RCC_HCLK_DIV1;
    if (HAL_RCC_ClockConfig(&RCC_ClkInitStruct, FLASH_LATENCY_4) != HAL_OK) {
        Error_Handler();
    }
}

// PA8 latches high before it becomes an output, so the line never drives low on the way.
static void MX_GPIO_Init() {
    GPIO_InitTypeDef GPIO_InitStruct = {};

    __HAL_RCC_GPIOH_CLK_ENABLE();
    __HAL_RCC_GPIOA_CLK_ENABLE();
    HAL_GPIO_WritePin(CALIB_SIGNAL_GPIO_Port, CALIB_SIGNAL_Pin, GPIO_PIN_SET);
    GPIO_InitStruct.Pin = CALIB_SIGNAL_Pin;
    GPIO_InitStruct.Mode = GPIO_MODE_OUTPUT_PP;
    GPIO_InitStruct.Pull = GPIO_NOPULL;
    GPIO_InitStruct.Speed = GPIO_SPEED_FREQ_LOW;
    HAL_GPIO_Init(CALIB_SIGNAL_GPIO_Port, &GPIO_InitStruct);
}

// Initialised, then never started: a host sees no device.
static void MX_USB_PCD_Init() {
    hpcd_USB_FS.Instance = USB;
    hpcd_USB_FS.Init.dev_endpoints = USB_DEVICE_ENDPOINTS;
    hpcd_USB_FS.Init.speed = PCD_SPEED_FULL;
    hpcd_USB_FS.Init.phy_itface = PCD_PHY_EMBEDDED;
    hpcd_USB_FS.Init.Sof_enable = DISABLE;
    hpcd_USB_FS.Init.low_power_enable = DISABLE;
    hpcd_USB_FS.Init.lpm_enable = DISABLE;
    hpcd_USB_FS.Init.battery_charging_enable = DISABLE;
    if (HAL_PCD_Init(&hpcd_USB_FS) != HAL_OK) {
        Error_Handler();
    }
}

// 9600 baud 8N1, transmitter only.
static void MX_USART2_UART_Init() {
    huart2.Instance = USART2;
    huart2.Init.BaudRate = USART2_BAUD;
    huart2.Init.WordLength = UART_WORDLENGTH_8B;
    huart2.Init.StopBits = UART_STOPBITS_1;
    huart2.Init.Parity = UART_PARITY_NONE;
    huart2.Init.Mode = UART_MODE_TX;
    huart2.Init.HwFlowCtl = UART_HWCONTROL_NONE;
    huart2.Init.OverSampling = UART_OVERSAMPLING_16;
    huart2.Init.OneBitSampling = UART_ONE_BIT_SAMPLE_DISABLE;
    huart2.AdvancedInit.AdvFeatureInit = UART_ADVFEATURE_NO_INIT;
    if (HAL_UART_Init(&huart2) != HAL_OK) {
        Error_Handler();
    }
}

// 100 kHz, 7-bit addressing, analog filter on and digital filter off.
static void MX_I2C1_Init() {
    hi2c1.Instance = I2C1;
    hi2c1.Init.Timing = I2C1_TIMING;
    hi2c1.Init.OwnAddress1 = 0;
    hi2c1.Init.AddressingMode = I2C_ADDRESSINGMODE_7BIT;
    hi2c1.Init.DualAddressMode = I2C_DUALADDRESS_DISABLE;
    hi2c1.Init.OwnAddress2 = 0;
    hi2c1.Init.OwnAddress2Masks = I2C_OA2_NOMASK;
    hi2c1.Init.GeneralCallMode = I2C_GENERALCALL_DISABLE;
    hi2c1.Init.NoStretchMode = I2C_NOSTRETCH_DISABLE;
    if (HAL_I2C_Init(&hi2c1) != HAL_OK) {
        Error_Handler();
    }
    if (HAL_I2CEx_ConfigAnalogFilter(&hi2c1, I2C_ANALOGFILTER_ENABLE) != HAL_OK) {
        Error_Handler();
    }
    if (HAL_I2CEx_ConfigDigitalFilter(&hi2c1, I2C1_DIGITAL_FILTER) != HAL_OK) {
        Error_Handler();
    }
}

// The fatal stop of the bring-up: every configurable interrupt masked, then a halt.
void Error_Handler(void) {
    __disable_irq();
    for (;;) {
        __NOP();
    }
}

} // extern "C"

// Brings the board up in a fixed order and hands over to the application, which never returns.
int main() {
    (void)HAL_Init();
    SystemClock_Config();
    MX_GPIO_Init();
    MX_USB_PCD_Init();
    MX_USART2_UART_Init();
    MX_I2C1_Init();
    App();
    return 0;
}
