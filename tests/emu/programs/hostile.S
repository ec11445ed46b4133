/* Hostile images, one per build (CASE): each provokes one fault or stop of the core. The
   HardFault and UsageFault handlers keep CFSR and HFSR in cfsr_seen and hfsr_seen, the stacked
   PC in pc_seen and the stacked r0-r3 in frame_seen, then spin. The unaligned accesses run with
   r0 = buffer + 2 and r1-r3 holding 0x11111111, 0x22222222 and 0x33333333, the faulting
   instruction at fault_site; nothing writes buffer without a fault. */
    .syntax unified
    .thumb
    .fpu fpv4-sp-d16

    .section .vectors, "a"
    .word _estack_case
#if CASE == 1 /* reset vector without the Thumb bit: INVSTATE */
    .word Reset_Entry
#else
    .word Reset_Handler
#endif
    .word Spin_Handler      /* NMI */
    .word HardFault_Handler
    .fill 2, 4, 0
    .word UsageFault_Handler
    .fill 4, 4, 0
    .word Spin_Handler      /* SVCall */
    .fill 2, 4, 0
    .word Spin_Handler      /* PendSV */
    .word Spin_Handler      /* SysTick */

    .bss
    .align 2
    .global cfsr_seen, hfsr_seen, pc_seen, frame_seen, buffer
cfsr_seen: .space 4
hfsr_seen: .space 4
pc_seen: .space 4
frame_seen: .space 16
    .align 3
    .space 64 /* below buffer: the frame of a fault taken with SP in buffer */
buffer: .space 16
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

    .macro set_ccr bits /* CCR |= bits */
    ldr r4, =0xE000ED14
    ldr r5, [r4]
    orr r5, r5, #\bits
    str r5, [r4]
    .endm

    .macro unaligned_setup
    .global fault_site
    ldr r0, =buffer + 2
    ldr r1, =0x11111111
    ldr r2, =0x22222222
    ldr r3, =0x33333333
    .endm

    /* CFSR and HFSR into cfsr_seen and hfsr_seen */
    .macro record_status
    ldr r0, =0xE000ED28
    ldr r1, [r0]
    ldr r2, [r0, #4]
    ldr r3, =cfsr_seen
    str r1, [r3]
    str r2, [r3, #4]
    .endm

    /* the stacked PC and r0-r3 of the frame on MSP into pc_seen and frame_seen */
    .macro record_frame
    ldr r3, =cfsr_seen
    mrs r12, msp
    ldr r0, [r12, #24]
    str r0, [r3, #8]
    ldr r0, [r12]
    str r0, [r3, #12]
    ldr r0, [r12, #4]
    str r0, [r3, #16]
    ldr r0, [r12, #8]
    str r0, [r3, #20]
    ldr r0, [r12, #12]
    str r0, [r3, #24]
    .endm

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
    set_ccr 0x10
    movs r2, #0
    movs r3, #7
    udiv r4, r3, r2
    b .
#elif CASE == 9 /* a divide by zero without the trap: gives 0 */
    movs r2, #0
    movs r3, #7
    udiv r4, r3, r2
    b .
#elif CASE == 10 || CASE == 15 /* LDRD off a word: always a fault */
#if CASE == 15 /* with UsageFault enabled: taken as itself */
    ldr r4, =0xE000ED24
    ldr r5, [r4]
    orr r5, r5, #0x40000
    str r5, [r4]
#endif
    unaligned_setup
fault_site:
    ldrd r1, r2, [r0]
    b .
#elif CASE == 11 /* STM off a word, with writeback */
    unaligned_setup
fault_site:
    stmia r0!, {r1, r2}
    b .
#elif CASE == 12 || CASE == 13 /* LDR off a word: a fault only with UNALIGN_TRP */
#if CASE == 12
    set_ccr 0x8
#endif
    unaligned_setup
fault_site:
    ldr r1, [r0]
    b .
#elif CASE == 14 /* STRH to an odd address with UNALIGN_TRP */
    set_ccr 0x8
    unaligned_setup
fault_site:
    strh r1, [r0, #1]
    b .
#elif CASE == 16 /* LDMDB (a 32-bit load multiple) off a word */
    unaligned_setup
fault_site:
    ldmdb r0, {r1, r2}
    b .
#elif CASE == 17 /* LDREXH from an odd address */
    unaligned_setup
    adds r4, r0, #1
fault_site:
    ldrexh r1, [r4]
    b .
#elif CASE == 18 /* VLDR off a word, FPU on */
    ldr r4, =0xE000ED88
    ldr r5, [r4]
    orr r5, r5, #0xF00000
    str r5, [r4]
    dsb
    isb
    unaligned_setup
fault_site:
    vldr s0, [r0]
    b .
#elif CASE == 19 /* STR off a word to GPIOA's ODR (clock off) with UNALIGN_TRP */
    set_ccr 0x8
    unaligned_setup
    ldr r4, =0x48000015
fault_site:
    str r1, [r4]
    b .
#elif CASE == 21 /* TBB from a table off a word: a byte access, no fault (branches by 0) */
    unaligned_setup
    movs r4, #0
    tbb [r0, r4]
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
    record_status
#if CASE == 3 /* an invalid EXC_RETURN: HardFault ends and is taken again (INVPC, escalated)
                 on the frame that stands, with LR holding the value; the second entry stays */
    ldr r0, =0xFFFFFFF0
    cmp lr, r0
    beq 1f
    mov lr, r0
    bx lr
1:
#elif CASE == 4 /* a fault inside HardFault */
    udf #1
#endif
    record_frame
    b .
    .size HardFault_Handler, . - HardFault_Handler
    .pool

    .thumb_func
    .global UsageFault_Handler
    .type UsageFault_Handler, %function
UsageFault_Handler:
    record_status
    record_frame
    b .
    .size UsageFault_Handler, . - UsageFault_Handler
    .pool

    .thumb_func
    .global Spin_Handler
    .type Spin_Handler, %function
Spin_Handler:
    b .
    .size Spin_Handler, . - Spin_Handler
