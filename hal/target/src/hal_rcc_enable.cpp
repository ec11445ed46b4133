// Bus clock enables of the peripherals.
#include "hal_rcc.h"
#include "rcc_regs.h"

static_assert(RCC_AHB2ENR_REG == offsetof(RCC_TypeDef, AHB2ENR));
static_assert(RCC_APB1ENR1_REG == offsetof(RCC_TypeDef, APB1ENR1));
static_assert(RCC_APB2ENR_REG == offsetof(RCC_TypeDef, APB2ENR));

// Tested one by one: a switch over these offsets becomes a table of 21 words.
static volatile uint32_t* enable_register(RCC_EnableRegTypeDef Reg) {
    RCC_TypeDef* const r = rcc();
    if (Reg == RCC_AHB2ENR_REG) {
        return &r->AHB2ENR;
    }
    if (Reg == RCC_APB1ENR1_REG) {
        return &r->APB1ENR1;
    }
    return Reg == RCC_APB2ENR_REG ? &r->APB2ENR : nullptr;
}

extern "C" {

// The read back makes the write reach the RCC before the peripheral is first touched.
void HAL_RCC_EnableClock(RCC_EnableRegTypeDef Reg, uint32_t Bits) {
    volatile uint32_t* const enr = enable_register(Reg);
    if (enr == nullptr) {
        return;
    }
    *enr = *enr | Bits;
    const uint32_t readback = *enr;
    (void)readback;
}

} // extern "C"
