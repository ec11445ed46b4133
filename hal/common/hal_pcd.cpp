// The USB device set-up: the handle's state, hook and endpoint records are the same on every
// backend; the backend resets and disconnects the cell.
#include "hal_backend.h"

static void endpoints_init(PCD_HandleTypeDef* hpcd) {
    for (uint32_t i = 0; i < hpcd->Init.dev_endpoints; ++i) {
        const auto num = static_cast<uint8_t>(i);
        hpcd->IN_ep[i] = PCD_EPTypeDef{num, 1U, 0U, EP_TYPE_CTRL, 0U, 0U};
        hpcd->OUT_ep[i] = PCD_EPTypeDef{num, 0U, 0U, EP_TYPE_CTRL, 0U, 0U};
    }
}

extern "C" {

HAL_StatusTypeDef HAL_PCD_Init(PCD_HandleTypeDef* hpcd) {
    if (hpcd == nullptr || hpcd->Init.dev_endpoints > PCD_MAX_ENDPOINTS) {
        return HAL_ERROR;
    }
    if (hpcd->State == HAL_PCD_STATE_RESET) {
        hpcd->Lock = HAL_UNLOCKED;
        HAL_PCD_MspInit(hpcd);
    }
    hpcd->State = HAL_PCD_STATE_BUSY;
    hal_pcd_cell_init(*hpcd);
    endpoints_init(hpcd);
    hpcd->USB_Address = 0U;
    hpcd->State = HAL_PCD_STATE_READY;
    return HAL_OK;
}

} // extern "C"
