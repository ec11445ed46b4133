// The application state and the functions of the main module, shared by the firmware's
// sources and, on the host, by the tests and tools that drive it.
#pragma once

#include "stm32l4xx_hal.h"

#include <cstdint>

// Command codes of the motion mapping, sent as the bytes 0x00 to 0x04.
enum : int {
    MOV_NEUTRAL = 0,
    MOV_FB_PLUS = 1,
    MOV_LR_MINUS = 2,
    MOV_LR_PLUS = 3,
    MOV_FB_MINUS = 4,
};

// The calibration line: high from pin set-up until the rest band has been learnt.
inline constexpr uint16_t CALIB_SIGNAL_Pin = GPIO_PIN_8;
#define CALIB_SIGNAL_GPIO_Port GPIOA // NOLINT(cppcoreguidelines-macro-usage)

extern "C" {

// Rest band, whole degrees per second; empty (lower above upper) until calibration.
extern int16_t min_zval;
extern int16_t max_zval;
extern int16_t min_yval;
extern int16_t max_yval;

// Last gyro sample: raw words and rates in degrees per second.
extern int16_t Gyro_X_RAW;
extern int16_t Gyro_Y_RAW;
extern int16_t Gyro_Z_RAW;
extern float Gx;
extern float Gy;
extern float Gz;

// Mapping state: excess beyond the band, step and accumulator per axis, current code.
extern int16_t newzval;
extern int16_t newyval;
extern int16_t mov1;
extern int16_t mov2;
extern int16_t movFB;
extern int16_t movLR;
extern int16_t BV;

// Tuning values: divisor from excess to step, accumulator bound, command threshold.
extern int sensitivity;
extern int sens_max;
extern int sens_min;

// Hand-over from the mapping to the serial link.
extern int16_t Mov_value;
extern uint8_t TX_BUFFER[];

extern I2C_HandleTypeDef hi2c1;
extern UART_HandleTypeDef huart2;
extern PCD_HandleTypeDef hpcd_USB_FS;

int Gyro2Mov(void);
void Send2Blu(int Mov_valuex);
void App(void);
void MPU6050_Init(void);
void MPU6050_Read_Gyro(void);
void MPU6050_CALIB(void);
void SystemClock_Config(void);
void Error_Handler(void);

} // extern "C"
