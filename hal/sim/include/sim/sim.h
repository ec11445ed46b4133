// The host-side interface of the simulated HAL.
#pragma once

#include "sim/clock.h"
#include "sim/clock_tree.h"
#include "sim/faults.h"
#include "sim/gpio.h"
#include "sim/i2c_bus.h"
#include "sim/nvic.h"
#include "sim/reset.h"
#include "sim/sinks.h"
#include "sim/stop.h"
#include "sim/time.h"
#include "sim/usart.h"
#include "sim/usb.h"
#include "sim/warnings.h"
