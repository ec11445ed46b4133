"""Hand-written programs, each aimed at one rule of the core that the emulator once broke (or
that a random program reaches too rarely), compared with QEMU as the random ones are."""

from dataclasses import dataclass, field

from program import (BUS_FAULT, FIRST_IRQ, HARD_FAULT, ICSR, NVIC_ISPR0, PENDSTSET, PENDSV,
                     PENDSVSET, SVCALL, SYSTICK, USAGE_FAULT, Program)

ALL_FAULTS = 7 << 16  # SHCSR: MemManage, BusFault and UsageFault handlers enabled
UNALIGN_TRP, DIV_0_TRP = 8, 16
RMODE_PLUS_INFINITY = 1 << 22


@dataclass(frozen=True)
class Case:
    name: str
    program: Program
    # Fields whose value the architecture gives, where QEMU is known to depart from it: the
    # emulator must show these values.
    expected: dict[str, int] = field(default_factory=dict)


def _fp_thread(*body: str) -> list[str]:
    """An FP context in thread mode (CONTROL.FPCA set), then `body`."""
    return ["    vmov.f32 s0, #1.5", "    vmov.f32 s15, #-2.0"] + list(body)


CASES: list[Case] = [
    # A store that pends an exception: taken by the ISB after it
    Case("pend_in_thread", Program(body=[
        "    ldr r11, =0xE000ED04", "    mov.w r12, #0x10000000", "    str r12, [r11]",
        "    isb", "    nop"])),
    Case("pend_in_handler", Program(body=["    svc #1"], actions={SVCALL: (ICSR, PENDSVSET)},
                                    system_priorities={SVCALL: 0x80, PENDSV: 0x40})),
    # A precise BusFault names its address (BFARVALID, BFAR), also when escalated
    Case("bus_fault_address", Program(
        shcsr_enables=ALL_FAULTS,
        body=["    ldr r1, =0x30000010", "    ldr r0, [r1]", "    str r0, [r1, #4]"])),
    Case("bus_fault_address_escalated", Program(
        body=["    ldr r1, =0x30000020", "    ldrh r0, [r1, #2]"])),
    # Alignment is checked before the access: an LDRD off a word outside the map is UNALIGNED
    Case("unaligned_before_bus_fault", Program(
        shcsr_enables=ALL_FAULTS,
        body=["    ldr r3, =0x1FFFFFFA", "    ldrd r0, r1, [r3]", "    ldm r3, {r4, r5}"])),
    # An SVC that cannot be taken escalates to HardFault with HFSR.FORCED
    Case("svc_escalated_is_forced", Program(body=["    cpsid i", "    svc #3", "    cpsie i"])),
    # Lazy FP stacking (FPCCR reset value: ASPEN and LSPEN): room reserved, FPCAR and LSPACT set,
    # the context written only by the handler's first FP instruction
    Case("lazy_fp_reserved_not_written", Program(body=_fp_thread("    svc #1"))),
    Case("lazy_fp_written_by_handler", Program(body=_fp_thread("    svc #1", "    svc #2"),
                                               fp_in_handler={SVCALL})),
    Case("lazy_fp_from_handler_flags", Program(
        shcsr_enables=ALL_FAULTS, system_priorities={SVCALL: 0x80, USAGE_FAULT: 0x20},
        irq_enables=1, irq_priorities=[0x40] + [0] * 7, fp_in_handler={SVCALL},
        actions={SVCALL: (NVIC_ISPR0, 1)}, body=_fp_thread("    svc #1"))),
    # A tail-chain keeps the frame: nothing popped, nothing stacked, FPCCR and FPCAR as they were
    Case("tail_chain_keeps_lazy_state", Program(
        system_priorities={SVCALL: 0x80, PENDSV: 0xC0}, irq_enables=1,
        irq_priorities=[0x40] + [0] * 7, fp_in_handler={SVCALL},
        actions={SVCALL: (NVIC_ISPR0, 1), FIRST_IRQ: (ICSR, PENDSVSET)},
        body=_fp_thread("    svc #1"))),
    Case("tail_chain_of_three", Program(
        system_priorities={SVCALL: 0x40, PENDSV: 0xC0, SYSTICK: 0x80},
        actions={SVCALL: (ICSR, PENDSVSET | PENDSTSET)}, body=["    svc #1"])),
    # VCVT from fixed point rounds to nearest whatever FPSCR.RMode says
    Case("fixed_to_float_rounds_to_nearest", Program(
        registers={"r0": 0x01000001, "fpscr": RMODE_PLUS_INFINITY},
        body=["    vmov s0, r0", "    vcvt.f32.s32 s0, s0, #1", "    vmov s1, r0",
              "    vcvt.f32.u32 s1, s1, #3", "    vmov s2, r0", "    vcvt.f32.s16 s2, s2, #1",
              "    vmov s3, r0", "    vcvt.f32.s32 s3, s3"])),
    # FP with CPACR off faults NOCP before the instruction runs
    Case("fp_off_faults_nocp", Program(
        fp_enabled=False, shcsr_enables=ALL_FAULTS,
        body=["    vmov s0, r1", "    adds r2, #1", "    vadd.f32 s1, s0, s0", "    adds r2, #1"])),
    Case("fp_off_escalates", Program(fp_enabled=False, body=["    vmrs r0, fpscr"])),
    # Unaligned accesses: LDRD and LDM off a word always fault; LDR only under UNALIGN_TRP
    Case("unaligned_ldr_trapped", Program(
        ccr_bits=UNALIGN_TRP, shcsr_enables=ALL_FAULTS,
        body=["    ldr r3, =buffer + 1", "    ldr r0, [r3]", "    ldrh r1, [r3]", "    ldrb r2, [r3]"])),
    Case("divide_by_zero_trapped", Program(
        ccr_bits=DIV_0_TRP, shcsr_enables=ALL_FAULTS, registers={"r1": 7, "r2": 0, "r0": 5},
        body=["    udiv r0, r1, r2", "    sdiv r3, r1, r2"])),
    # Exception returns restore FAULTMASK to 0 (but for NMI)
    Case("faultmask_cleared_by_return", Program(
        body=["    svc #1"], handlers={SVCALL: "Faultmask_Handler"},
        extra=["    .thumb_func", "Faultmask_Handler:", "    cpsid f", "    bx lr"])),
    # Alignment faults on every path into the engine: after an exception return, after a store
    # to SHCSR or CCR, in code that ran before the trap was set
    Case("unaligned_ldrd_after_return", Program(
        shcsr_enables=ALL_FAULTS, body=["    svc #1", "    add r3, sp, #2", "    svc #2",
                                        "    ldrd r0, r2, [r3]", "    nop"])),
    Case("unaligned_ldrd_after_shcsr_store", Program(body=[
        "    add r3, sp, #2", "    ldr r4, =0xE000ED24", "    mov r5, #0x70000", "    str r5, [r4]",
        "    ldrd r0, r2, [r3]", "    ldm r3, {r6, r7}"])),
    Case("unaligned_ldr_after_ccr_store", Program(
        shcsr_enables=ALL_FAULTS,
        body=["    sub sp, #16", "    add r2, sp, #1", "    bl load_r0", "    ldr r4, =0xE000ED14",
              "    ldr r5, [r4]", "    orr r5, r5, #8", "    str r5, [r4]", "    bl load_r0",
              "    add sp, #16"],
        extra=["    .thumb_func", "load_r0:", "    ldr r0, [r2]", "    adds r1, #1", "    bx lr"])),
    # An exception clears the local exclusive monitor: the STREX after it fails (1)
    Case("exception_clears_exclusive_monitor", Program(
        registers={"r3": 0x12345678, "r2": 9},
        body=["    ldr r1, =buffer", "    ldrex r0, [r1]", "    ldr r11, =0xE000ED04",
              "    mov.w r12, #0x10000000", "    str r12, [r11]", "pend_stored_x:", "    isb",
              "pend_synced_x:", "    strex r2, r3, [r1]", "    ldrex r4, [r1, #4]",
              "    svc #0", "    strexb r5, r3, [r1]", "    ldrex r6, [r1, #8]",
              "    strex r7, r3, [r1, #8]"])),
    # An invalid EXC_RETURN: the returning exception is deactivated and UsageFault INVPC taken
    # on the frame as it stands, with LR still holding the bad value
    Case("invalid_exc_return_faults_invpc", Program(
        shcsr_enables=ALL_FAULTS, body=["    svc #1", "    adds r6, #1"],
        handlers={SVCALL: "Bad_Return_Handler", USAGE_FAULT: "Invpc_Handler"},
        extra=["    .thumb_func", "Bad_Return_Handler:", "    ldr lr, =0xFFFFFFF0", "    bx lr",
               "    .thumb_func", "Invpc_Handler:", "    mrs r0, ipsr", "    mov r4, lr",
               "    ldr r1, =0xE000ED28", "    ldr r5, [r1]", "    ldr r7, [r1, #-4]",
               "    str r5, [r1]", "    ldr lr, =0xFFFFFFF9", "    bx lr"])),
    Case("invalid_exc_return_escalates", Program(
        body=["    svc #1", "    adds r6, #1"],
        handlers={SVCALL: "Bad_Return_Handler", HARD_FAULT: "Invpc_Handler"},
        extra=["    .thumb_func", "Bad_Return_Handler:", "    ldr lr, =0xFFFFFFF1", "    bx lr",
               "    .thumb_func", "Invpc_Handler:", "    mrs r0, ipsr", "    mov r4, lr",
               "    ldr r1, =0xE000ED28", "    ldr r5, [r1]", "    ldr r7, [r1, #4]",
               "    str r5, [r1]", "    str r7, [r1, #4]", "    ldr lr, =0xFFFFFFF9", "    bx lr"])),
    # A vector without its Thumb bit: INVSTATE on the handler's first instruction, its frame
    # with EPSR.T clear; the handler here sets T in the frame and returns to it
    Case("vector_without_thumb_bit", Program(
        irq_enables=1, handlers={FIRST_IRQ: "Generic_Handler_even", HARD_FAULT: "Invstate_Handler"},
        body=["    ldr r11, =0xE000E200", "    mov.w r12, #1", "    str r12, [r11]",
              "pend_stored_v:", "    isb", "pend_synced_v:", "    nop"],
        extra=["    .thumb_func", "Invstate_Handler:", "    mrs r0, msp", "    ldr r4, [r0, #24]",
               "    ldr r5, [r0, #28]", "    orr r1, r5, #0x01000000", "    str r1, [r0, #28]",
               "    mrs r6, ipsr", "    ldr r1, =0xE000ED28", "    ldr r7, [r1]", "    str r7, [r1]",
               "    ldr r8, [r1, #4]", "    str r8, [r1, #4]", "    bx lr"])),
    # SCR.SLEEPONEXIT: a return to thread mode sleeps instead. The first tick is taken at the
    # CPSIE after a WFI that it ended; the third clears SLEEPONEXIT, so the thread resumes once
    # (three times without it). QEMU 7.2 ignores SLEEPONEXIT: the architecture's values are
    # given.
    Case("sleep_on_exit", Program(
        handlers={SYSTICK: "Counting_Tick"},
        body=["    ldr r0, =0xE000ED10", "    mov r1, #2", "    str r1, [r0]",
              "sleeponexit_set:", "    cpsid i", "    ldr r0, =0xE000E014", "    ldr r1, =0x3FFFF",
              "    str r1, [r0]", "    ldr r0, =0xE000E010", "    mov r1, #7", "    str r1, [r0]",
              "    movs r6, #0", "    wfi", "    cpsie i", "    adds r6, #1",
              "1:  ldr r0, =ticks_seen", "    ldr r0, [r0]", "    cmp r0, #3", "    bhs 2f", "    wfi",
              "    adds r6, #1", "    b 1b", "2:"],
        extra=["    .thumb_func", "Counting_Tick:", "    ldr r0, =ticks_seen", "    ldr r1, [r0]",
               "    adds r1, #1", "    str r1, [r0]", "    cmp r1, #3", "    bne 9f",
               "    ldr r0, =0xE000ED10", "    movs r1, #0", "    str r1, [r0]",
               "    ldr r0, =0xE000E010", "    str r1, [r0]", "9:  bx lr", "    .ltorg",
               "    .data", "ticks_seen: .word 0", "    .text"]),
         expected={"core.r6": 1}),
    # Inside an IT block, where the engine honours no stop: a fault is taken at the instruction
    # whose condition passes (its IT state in the frame), none at one passed over
    Case("it_block_fp_off_faults_nocp", Program(
        fp_enabled=False, shcsr_enables=ALL_FAULTS,
        body=["    cmp r2, r2", "    itete eq", "    addeq r4, #1", "    vaddne.f32 s1, s0, s0",
              "    vaddeq.f32 s2, s0, s0", "    addne r5, #1", "    adds r6, #1"])),
    Case("it_block_unaligned_ldrd", Program(
        shcsr_enables=ALL_FAULTS,
        body=["    add r3, sp, #2", "    cmp r3, #0", "    itet ne", "    addne r4, #1",
              "    ldrdeq r6, r7, [r3]", "    ldrdne r0, r1, [r3]", "    adds r5, #1"])),
    Case("it_block_divide_by_zero", Program(
        ccr_bits=DIV_0_TRP, shcsr_enables=ALL_FAULTS, registers={"r1": 7, "r2": 0, "r0": 5},
        body=["    cmp r1, #7", "    itet eq", "    addeq r4, #1", "    sdivne r3, r1, r2",
              "    udiveq r0, r1, r2", "    adds r5, #1"])),
    # An SVC inside an IT block: taken there, the rest of the block after the return
    Case("it_block_svc", Program(
        body=["    cmp r1, r1", "    itte eq", "    svceq #1", "    addeq r4, #1", "    addne r5, #1",
              "    adds r6, #1"])),
    # A BusFault while BASEPRI masks it escalates
    Case("basepri_masks_bus_fault", Program(
        shcsr_enables=ALL_FAULTS, system_priorities={BUS_FAULT: 0x80},
        body=["    mov r0, #0x40", "    msr basepri, r0", "    ldr r1, =0x30000010",
              "    ldr r0, [r1]", "    mov r0, #0", "    msr basepri, r0"])),
]
