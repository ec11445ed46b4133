// The USB full-speed device peripheral: initialised, then left disconnected.
#pragma once

#include "hal_def.h"
#include "hal_device.h"

#include <cstdint>

using PCD_TypeDef = USB_TypeDef;

struct PCD_InitTypeDef {
    uint32_t dev_endpoints;
    uint32_t speed;
    uint32_t ep0_mps;
    uint32_t phy_itface;
    uint32_t Sof_enable;
    uint32_t low_power_enable;
    uint32_t lpm_enable;
    uint32_t battery_charging_enable;
};

// One endpoint record, prepared by HAL_PCD_Init as a control endpoint.
struct PCD_EPTypeDef {
    uint8_t num;
    uint8_t is_in;
    uint8_t is_stall;
    uint8_t type;
    uint32_t maxpacket;
    uint32_t xfer_len;
};

enum PCD_StateTypeDef : uint32_t {
    HAL_PCD_STATE_RESET = 0x00U,
    HAL_PCD_STATE_READY = 0x01U,
    HAL_PCD_STATE_ERROR = 0x02U,
    HAL_PCD_STATE_BUSY = 0x03U,
};

inline constexpr uint32_t PCD_MAX_ENDPOINTS = 8U;

struct PCD_HandleTypeDef {
    PCD_TypeDef* Instance;
    PCD_InitTypeDef Init;
    volatile uint8_t USB_Address;
    PCD_EPTypeDef IN_ep[PCD_MAX_ENDPOINTS];
    PCD_EPTypeDef OUT_ep[PCD_MAX_ENDPOINTS];
    HAL_LockTypeDef Lock;
    volatile PCD_StateTypeDef State;
};

inline constexpr uint32_t PCD_SPEED_FULL = 2U;
inline constexpr uint32_t PCD_PHY_EMBEDDED = 2U;
inline constexpr uint8_t EP_TYPE_CTRL = 0U;

extern "C" {

// Calls HAL_PCD_MspInit when the handle is in its reset state, masks the cell's interrupts, puts
// it in device mode and resets it, prepares dev_endpoints IN and OUT control endpoint records,
// sets address 0 and disconnects. HAL_OK; HAL_ERROR for a null handle or more than
// PCD_MAX_ENDPOINTS endpoints.
HAL_StatusTypeDef HAL_PCD_Init(PCD_HandleTypeDef* hpcd);
void HAL_PCD_MspInit(PCD_HandleTypeDef* hpcd);

} // extern "C"
