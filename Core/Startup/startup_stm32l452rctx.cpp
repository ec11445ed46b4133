// Start-up of the STM32L452RC: the vector table at the start of flash, the reset sequence
// that builds the C++ run-time state before main, and the default handler of unused lines.
#include "stm32l4xx_it.h"

#include "hal_core.h"

#include <cstdint>

// Symbols of the linker script: the load image and bounds of .data, the bounds of .bss and
// the top of the stack.
extern "C" {
// A linker symbol has an address but no C++ object of its own; declaring it as an array makes the
// bare name yield that address, with no ampersand to forget. This one is the source of the copy in
// Reset_CopyData.
extern uint32_t _sidata[];
extern uint32_t _sdata[];
// One past the last word of .data, so a loop bounded by it stops before writing there. Both bounds
// must be word-aligned: with 10 bytes between them the loop would still store three whole words
// and run 2 bytes over.
extern uint32_t _edata[];
extern uint32_t _sbss[];
// Exclusive like _edata and under the same alignment rule, since Reset_ClearBss also stores whole
// words.
extern uint32_t _ebss[];
// The stack is full-descending: a push lowers the pointer before it stores, so this address itself
// is never written by the first push. It is used twice, in word 0 of the table and in
// Reset_Handler.
extern uint32_t _estack[];

// Entered from word 1 of the table with no caller behind it, so there is no return address to go
// back to.
[[noreturn]] void Reset_Handler(void);
// C linkage keeps the symbol unmangled, which the alias strings below depend on: they name the
// assembler symbol, not the C++ function. An alias also needs its target defined in the same
// translation unit, so the definition has to stay in this one.
void Default_Handler(void);
} // extern "C"

// Every interrupt line without a handler of its own ends in Default_Handler; defining a
// function of the line's name replaces the alias.
extern "C" {
// Each alias is a second name for the address of Default_Handler, and being weak it yields at link
// time to an ordinary definition. The replacement must have C linkage and exactly this name; a
// mangled or misspelt one links without complaint and leaves the alias in the table.
void WWDG_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void PVD_PVM_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TAMP_STAMP_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void RTC_WKUP_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void FLASH_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void RCC_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI0_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI2_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI3_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI4_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel2_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel3_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel4_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel5_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel6_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA1_Channel7_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void ADC1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void CAN1_TX_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void CAN1_RX0_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void CAN1_RX1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void CAN1_SCE_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI9_5_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
// Shared by two timers, as is the next line; a handler written for one must still clear the flags
// of the other if both are enabled.
void TIM1_BRK_TIM15_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TIM1_UP_TIM16_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TIM1_TRG_COM_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TIM1_CC_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TIM2_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TIM3_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
// The application drives I2C1 through blocking transfers with timeouts and its set-up enables no
// I2C1 line in the NVIC, so the two aliases for this peripheral are enough. Going over to
// interrupt-driven transfers calls for real event and error handlers first.
void I2C1_EV_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C1_ER_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C2_EV_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C2_ER_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void SPI1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void SPI2_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void USART1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void USART3_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void EXTI15_10_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void RTC_Alarm_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void SDMMC1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void SPI3_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void UART4_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TIM6_DAC_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel2_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel3_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel4_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel5_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DFSDM1_FLT0_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DFSDM1_FLT1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void COMP_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void LPTIM1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void LPTIM2_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
// HAL_PCD_MspInit sets up the clock and pins of the USB but does not enable this line. Enabling it
// without a handler of this name would park the core in Default_Handler at the first USB
// interrupt.
void USB_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel6_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void DMA2_Channel7_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void LPUART1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void QUADSPI_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C3_EV_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C3_ER_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void SAI1_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void TSC_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void RNG_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void FPU_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void CRS_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C4_EV_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
void I2C4_ER_IRQHandler(void) __attribute__((weak, alias("Default_Handler")));
} // extern "C"

namespace {

// One word of the vector table: the initial stack pointer, a handler (Thumb bit set by the
// linker) or a reserved 0.
union Vector {
    // Typed pointers let the linker fill in the addresses, so the table is a constant in flash
    // that needs no code to build it; a cast of an address to an integer would not be a constant
    // expression.
    const uint32_t* stack;
    // A plain function will do, because the core itself saves the caller-saved registers on
    // exception entry and restores them on return.
    void (*handler)();
    // As wide as a pointer on this 32-bit core, so every entry takes 4 bytes and entry n lies at
    // byte offset 4n.
    uint32_t reserved;
};

} // namespace

// 16 + 85 = 101 words, or 404 bytes. Too many initialisers fail to compile, but too few are
// accepted and leave null entries at the end, so the count and the rows must change together.
inline constexpr unsigned VECTOR_COUNT = 101; // 16 system exceptions, interrupt lines 0 to 84

extern "C" {

// A const object at namespace scope has internal linkage unless it was declared extern before;
// this declaration gives the table an external, unmangled symbol.
extern const Vector g_pfnVectors[VECTOR_COUNT];
__attribute__((section(".isr_vector"), used)) const Vector g_pfnVectors[VECTOR_COUNT] = {
    // System exceptions
    {.stack = _estack},
    {.handler = Reset_Handler},
    {.handler = NMI_Handler},
    {.handler = HardFault_Handler},
    {.handler = MemManage_Handler},
    {.handler = BusFault_Handler},
    {.handler = UsageFault_Handler},
    {.reserved = 0},
    {.reserved = 0},
    {.reserved = 0},
    {.reserved = 0},
    {.handler = SVC_Handler},
    {.handler = DebugMon_Handler},
    {.reserved = 0},
    {.handler = PendSV_Handler},
    {.handler = SysTick_Handler},
    // Interrupt lines
    {.handler = WWDG_IRQHandler},           // 0
    {.handler = PVD_PVM_IRQHandler},        // 1
    {.handler = TAMP_STAMP_IRQHandler},     // 2
    {.handler = RTC_WKUP_IRQHandler},       // 3
    {.handler = FLASH_IRQHandler},          // 4
    {.handler = RCC_IRQHandler},            // 5
    {.handler = EXTI0_IRQHandler},          // 6
    {.handler = EXTI1_IRQHandler},          // 7
    {.handler = EXTI2_IRQHandler},          // 8
    {.handler = EXTI3_IRQHandler},          // 9
    {.handler = EXTI4_IRQHandler},          // 10
    {.handler = DMA1_Channel1_IRQHandler},  // 11
    {.handler = DMA1_Channel2_IRQHandler},  // 12
    {.handler = DMA1_Channel3_IRQHandler},  // 13
    {.handler = DMA1_Channel4_IRQHandler},  // 14
    {.handler = DMA1_Channel5_IRQHandler},  // 15
    {.handler = DMA1_Channel6_IRQHandler},  // 16
    {.handler = DMA1_Channel7_IRQHandler},  // 17
    {.handler = ADC1_IRQHandler},           // 18
    {.handler = CAN1_TX_IRQHandler},        // 19
    {.handler = CAN1_RX0_IRQHandler},       // 20
    {.handler = CAN1_RX1_IRQHandler},       // 21
    {.handler = CAN1_SCE_IRQHandler},       // 22
    {.handler = EXTI9_5_IRQHandler},        // 23
    {.handler = TIM1_BRK_TIM15_IRQHandler}, // 24
    {.handler = TIM1_UP_TIM16_IRQHandler},  // 25
    {.handler = TIM1_TRG_COM_IRQHandler},   // 26
    {.handler = TIM1_CC_IRQHandler},        // 27
    {.handler = TIM2_IRQHandler},           // 28
    {.handler = TIM3_IRQHandler},           // 29
    {.reserved = 0},                        // 30
    {.handler = I2C1_EV_IRQHandler},        // 31
    {.handler = I2C1_ER_IRQHandler},        // 32
    {.handler = I2C2_EV_IRQHandler},        // 33
    {.handler = I2C2_ER_IRQHandler},        // 34
    {.handler = SPI1_IRQHandler},           // 35
    {.handler = SPI2_IRQHandler},           // 36
    {.handler = USART1_IRQHandler},         // 37
    {.handler = USART2_IRQHandler},         // 38
    {.handler = USART3_IRQHandler},         // 39
    {.handler = EXTI15_10_IRQHandler},      // 40
    {.handler = RTC_Alarm_IRQHandler},      // 41
    {.reserved = 0},                        // 42
    {.reserved = 0},                        // 43
    {.reserved = 0},                        // 44
    {.reserved = 0},                        // 45
    {.reserved = 0},                        // 46
    {.reserved = 0},                        // 47
    {.reserved = 0},                        // 48
    {.handler = SDMMC1_IRQHandler},         // 49
    {.reserved = 0},                        // 50
    {.handler = SPI3_IRQHandler},           // 51
    {.handler = UART4_IRQHandler},          // 52
    {.reserved = 0},                        // 53
    {.handler = TIM6_DAC_IRQHandler},       // 54
    {.reserved = 0},                        // 55
    {.handler = DMA2_Channel1_IRQHandler},  // 56
    {.handler = DMA2_Channel2_IRQHandler},  // 57
    {.handler = DMA2_Channel3_IRQHandler},  // 58
    {.handler = DMA2_Channel4_IRQHandler},  // 59
    {.handler = DMA2_Channel5_IRQHandler},  // 60
    {.handler = DFSDM1_FLT0_IRQHandler},    // 61
    {.handler = DFSDM1_FLT1_IRQHandler},    // 62
    {.reserved = 0},                        // 63
    {.handler = COMP_IRQHandler},           // 64
    {.handler = LPTIM1_IRQHandler},         // 65
    {.handler = LPTIM2_IRQHandler},         // 66
    {.handler = USB_IRQHandler},            // 67
    {.handler = DMA2_Channel6_IRQHandler},  // 68
    {.handler = DMA2_Channel7_IRQHandler},  // 69
    {.handler = LPUART1_IRQHandler},        // 70
    {.handler = QUADSPI_IRQHandler},        // 71
    {.handler = I2C3_EV_IRQHandler},        // 72
    {.handler = I2C3_ER_IRQHandler},        // 73
    {.handler = SAI1_IRQHandler},           // 74
    {.reserved = 0},                        // 75
    {.reserved = 0},                        // 76
    {.handler = TSC_IRQHandler},            // 77
    {.reserved = 0},                        // 78
    {.reserved = 0},                        // 79
    {.handler = RNG_IRQHandler},            // 80
    {.handler = FPU_IRQHandler},            // 81
    {.handler = CRS_IRQHandler},            // 82
    {.handler = I2C4_EV_IRQHandler},        // 83
    {.handler = I2C4_ER_IRQHandler},        // 84
};

} // extern "C"

extern "C" {

// Word by word, through volatile pointers, so that no library copy or clear runs before the
// run time is in place.
__attribute__((used)) static void Reset_CopyData() {
    // Runs before any initialised global holds its value, so it may rely only on linker addresses
    // and locals. Until it has finished, variables such as sensitivity (2) and min_zval (128) hold
    // whatever the RAM contained.
    const uint32_t* src = _sidata;
    // The destination alone bounds the loop and the source keeps step with it; 12 bytes of .data
    // take three passes, and an empty section none.
    for (volatile uint32_t* dst = _sdata; dst < _edata; ++dst, ++src) {
        *dst = *src;
    }
}

// RAM keeps its old contents over a reset without power loss, so without this pass movFB and movLR
// could start from the previous run's values.
__attribute__((used)) static void Reset_ClearBss() {
    // Equal bounds end the loop at once, so an empty .bss is left alone.
    for (volatile uint32_t* dst = _sbss; dst < _ebss; ++dst) {
        *dst = 0U;
    }
}

// The stack pointer first (the core has taken it from word 0 already; a debugger that starts
// here gets the same stack), then the core set-up, .data, .bss, the run time's initialisers
// and main. Should main return, LoopForever spins with interrupts left as they are.
__attribute__((naked)) void Reset_Handler(void) {
    // The order matters. SystemInit enables the FPU before any code that might use its registers,
    // and can precede the copy because it touches no variable. Constructors run by
    // __libc_init_array need .data and .bss ready, and clearing .bss after them would wipe what
    // they had built. A naked function has no prologue, so nothing is pushed before sp is loaded.
    // The compiler cannot see calls made in assembler text, hence the used attribute on the two
    // static helpers.
    __asm volatile("ldr sp, =_estack\n\t"
                   "bl SystemInit\n\t"
                   "bl Reset_CopyData\n\t"
                   "bl Reset_ClearBss\n\t"
                   "bl __libc_init_array\n\t"
                   "bl main\n"
                   "LoopForever:\n\t"
                   "nop\n\t"
                   "b LoopForever");
}

void Default_Handler(void) {
    // While this spins, interrupts of equal or lower priority are held off. That includes the tick
    // at level 15 when the stray line has a more urgent one, so the HAL's time stops too.
    for (;;) {
        // C++ lets a compiler assume that a loop without side effects ends; the volatile
        // instruction rules that out and gives a breakpoint a place to sit.
        __NOP();
    }
}

} // extern "C"
