// The HAL interface that the firmware is written against. Two backends implement it: the
// register-level one for the STM32L452 (hal/target) and the host simulation (hal/sim).
#pragma once

#include "stm32l4xx_hal_conf.h"

#include "hal_core.h" // the backend's core intrinsics and SCB instance
#include "hal_cortex.h"
#include "hal_def.h"
#include "hal_device.h"
#include "hal_flash.h"
#include "hal_gpio.h"
#include "hal_i2c.h"
#include "hal_pcd.h"
#include "hal_pwr.h"
#include "hal_rcc.h"
#include "hal_scb.h"
#include "hal_tick.h"
#include "hal_uart.h"
#include "system_stm32l4xx.h"
