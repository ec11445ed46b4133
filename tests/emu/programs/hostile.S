/* Hostile images, one per build (CASE): each provokes one fault or stop of the core. The
   HardFault handler keeps CFSR and HFSR in cfsr_seen and hfsr_seen, then spins. */
    .syntax unified
    .thumb

    .section .vectors, "a"
    .word _estack_case
#if CASE == 1 /* reset vector without the Thumb bit: INVSTATE */
    .word Reset_Entry
#else
    .word Reset_Handler
#endif
    .word Spin_Handler      /* NMI */
    .word HardFault_Handler
    .fill 7, 4, 0
    .word Spin_Handler      /* SVCall */
    .fill 2, 4, 0
    .word Spin_Handler      /* PendSV */
    .word Spin_Handler      /* SysTick */

    .bss
    .align 2
    .global cfsr_seen, hfsr_seen
cfsr_seen: .space 4
hfsr_seen: .space 4
#if CASE == 20
    .global boots, primask_at_boot, systick_at_boot, rcc_cr_at_boot
boots: .space 4
primask_at_boot: .space 4
systick_at_boot: .space 4
rcc_cr_at_boot: .space 4
#endif

#if CASE == 5 /* the stack pointer in flash */
    .set _estack_case, 0x08001000
#else
    .set _estack_case, _estack
#endif

    .text
    .thumb_func
    .global Reset_Handler
    .type Reset_Handler, %function
Reset_Handler:
Reset_Entry: /* the same place, as a plain label: no Thumb bit */
#if CASE == 1 || CASE == 7
    nop
    b .
#elif CASE == 2 /* a jump to 0xFFFFFFFF */
    ldr r0, =0xFFFFFFFF
    bx r0
#elif CASE == 3 || CASE == 4 /* a fault whose handler cannot return or faults itself */
    udf #0
#elif CASE == 5 /* a push to flash */
    push {r4, lr}
    b .
#elif CASE == 6 /* a stack that runs off the bottom of SRAM */
    ldr r0, =0x20000008
    mov sp, r0
1:  push {r0-r7}
    b 1b
#elif CASE == 8 /* a divide by zero with DIV_0_TRP set */
    ldr r0, =0xE000ED14
    ldr r1, [r0]
    orr r1, r1, #0x10
    str r1, [r0]
    movs r2, #0
    movs r3, #7
    udiv r4, r3, r2
    b .
#elif CASE == 9 /* a divide by zero without the trap: gives 0 */
    movs r2, #0
    movs r3, #7
    udiv r4, r3, r2
    b .
#elif CASE == 20 /* two system reset requests, each after changing what a reset restores */
    ldr r3, =boots
    mrs r0, primask
    str r0, [r3, #4]
    ldr r4, =0xE000E010 /* SYST_CSR */
    ldr r0, [r4]
    str r0, [r3, #8]
    ldr r5, =0x40021000 /* RCC_CR */
    ldr r0, [r5]
    str r0, [r3, #12]
    ldr r1, [r3]
    adds r1, #1
    str r1, [r3]
    cmp r1, #3
    bge 2f
    movs r0, #1 /* SysTick counting */
    str r0, [r4]
    ldr r0, [r5]
    orr r0, r0, #0x100 /* HSI16 on */
    str r0, [r5]
    cpsid i
    ldr r0, =0xE000ED0C /* AIRCR */
    ldr r1, =0x05FA0004 /* SYSRESETREQ */
    str r1, [r0]
    dsb
1:  b 1b
2:  b .
#endif
    .size Reset_Handler, . - Reset_Handler
    .pool

    .thumb_func
    .global HardFault_Handler
    .type HardFault_Handler, %function
HardFault_Handler:
    ldr r0, =0xE000ED28
    ldr r1, [r0]
    ldr r2, [r0, #4]
    ldr r3, =cfsr_seen
    str r1, [r3]
    str r2, [r3, #4]
#if CASE == 3 /* an EXC_RETURN to handler mode over a thread-mode frame: INVPC */
    ldr lr, =0xFFFFFFF0
    bx lr
#elif CASE == 4 /* a fault inside HardFault */
    udf #1
#endif
    b .
    .size HardFault_Handler, . - HardFault_Handler
    .pool

    .thumb_func
    .global Spin_Handler
    .type Spin_Handler, %function
Spin_Handler:
    b .
    .size Spin_Handler, . - Spin_Handler
