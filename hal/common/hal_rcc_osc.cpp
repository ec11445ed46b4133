// The oscillator call: the same checks on every backend, then the backend's MSI and PLL steps.
#include "hal_backend.h"

extern "C" {

// This board runs on the MSI alone; a record that names any other oscillator is refused.
HAL_StatusTypeDef HAL_RCC_OscConfig(RCC_OscInitTypeDef* RCC_OscInitStruct) {
    if (RCC_OscInitStruct == nullptr ||
        (RCC_OscInitStruct->OscillatorType & ~RCC_OSCILLATORTYPE_MSI) != 0U) {
        return HAL_ERROR;
    }
    if ((RCC_OscInitStruct->OscillatorType & RCC_OSCILLATORTYPE_MSI) != 0U) {
        const HAL_StatusTypeDef status = hal_rcc_msi_config(*RCC_OscInitStruct);
        if (status != HAL_OK) {
            return status;
        }
    }
    return hal_rcc_pll_config(RCC_OscInitStruct->PLL);
}

} // extern "C"
