"""Cortex-M4 test programs for comparing two cores: a fixed frame (vector table, set-up, exception
handlers that log what they see, a dump of the state at the end) around a body of
instructions, random or written by hand.

Every program runs from reset to the label `done` in thread mode, then stores the special
registers and S0-S31 into `sysdump` and stops at `done_sys`. Handlers log into `log`:
- an exception taken by the generic handler: its number (IPSR) and the return address in its
  frame on entry, IPSR | 0x100 on exit, and between the two the one action it carries out (a
  word stored at an address: a set-pending of another exception), optionally after an FP
  instruction (which makes a lazily stacked context stack);
- a fault: IPSR, CFSR, HFSR, BFAR (when BFARVALID) and MMFAR (when MMARVALID), then
  IPSR | 0x100; it clears them and returns past the faulting instruction (an escalated SVC,
  with no fault status, returns as it is: past the SVC).
"""

from __future__ import annotations

import random
import struct
from dataclasses import dataclass, field

IRQS = 8  # IRQ handlers in the vector table (external interrupts 0-7)
LOG_WORDS = 64
BUFFER_BYTES = 128
UNMAPPED = 0x30000010  # nothing answers there on either chip: a precise BusFault

# Exception numbers
HARD_FAULT, MEM_MANAGE, BUS_FAULT, USAGE_FAULT, SVCALL, PENDSV, SYSTICK = 3, 4, 5, 6, 11, 14, 15
FIRST_IRQ = 16

ICSR = 0xE000ED04
SHCSR = 0xE000ED24
CCR = 0xE000ED14
CPACR = 0xE000ED88
NVIC_ISER0 = 0xE000E100
NVIC_ISPR0 = 0xE000E200
NVIC_IPR0 = 0xE000E400
SHPR1 = 0xE000ED18
STIR = 0xE000EF00
PENDSVSET = 1 << 28
PENDSTSET = 1 << 26


@dataclass
class Program:
    """What a program sets up before its body, and the body itself (assembly lines)."""

    body: list[str]
    fp_enabled: bool = True  # CPACR grants CP10 and CP11
    shcsr_enables: int = 0  # SHCSR bits 16-18: MemManage, BusFault, UsageFault handlers
    ccr_bits: int = 0  # CCR: UNALIGN_TRP (bit 3), DIV_0_TRP (bit 4)
    # Priority bytes: SHPR1-3 (MemManage, BusFault, UsageFault, SVCall, PendSV, SysTick) and
    # the external interrupts 0-7; only the top four bits are implemented on the STM32.
    system_priorities: dict[int, int] = field(default_factory=dict)
    irq_priorities: list[int] = field(default_factory=lambda: [0] * IRQS)
    irq_enables: int = 0  # NVIC_ISER0 bits for interrupts 0-7
    # exception number -> (address, value): the handler stores value at address once
    actions: dict[int, tuple[int, int]] = field(default_factory=dict)
    fp_in_handler: set[int] = field(default_factory=set)
    on_psp: bool = False  # thread mode runs on the process stack
    registers: dict[str, int] = field(default_factory=dict)  # r0-r12, s0-s31, fpscr, apsr
    buffer: bytes = bytes(BUFFER_BYTES)
    # Free text placed after the handlers: subroutines, or handlers of a program's own that
    # replace the frame's ones through `handlers`.
    extra: list[str] = field(default_factory=list)
    handlers: dict[int, str] = field(default_factory=dict)


def _word(value: int) -> str:
    return f"0x{value & 0xFFFFFFFF:08X}"


def _vector_table(program: Program) -> list[str]:
    names = ["Reset_Handler", "Generic_Handler"]  # reset, NMI
    names += ["Fault_Handler"] * 4  # HardFault, MemManage, BusFault, UsageFault
    names += ["0"] * 4 + ["Generic_Handler", "Generic_Handler", "0"]  # SVCall, DebugMonitor
    names += ["Generic_Handler", "Generic_Handler"]  # PendSV, SysTick
    names += ["Generic_Handler"] * IRQS
    for number, handler in program.handlers.items():
        names[number - 1] = handler
    return ["    .section .vectors, \"a\"", "    .word _estack"] + [
        f"    .word {name}" for name in names
    ]


def _store(address: int, value: int) -> list[str]:
    return [f"    ldr r0, ={_word(address)}", f"    ldr r1, ={_word(value)}", "    str r1, [r0]"]


def _setup(program: Program) -> list[str]:
    lines = [
        "    .text",
        "    .thumb_func",
        "    .global Reset_Handler",
        "Reset_Handler:",
        # .data from its load address
        "    ldr r0, =_sidata",
        "    ldr r1, =_sdata",
        "    ldr r2, =_edata",
        "1:  cmp r1, r2",
        "    bhs 2f",
        "    ldr r3, [r0], #4",
        "    str r3, [r1], #4",
        "    b 1b",
        "2:",
    ]
    if program.fp_enabled:
        lines += _store(CPACR, 0xF << 20)
    if program.ccr_bits:
        lines += [f"    ldr r0, ={_word(CCR)}", "    ldr r1, [r0]",
                  f"    orr r1, r1, #{program.ccr_bits}", "    str r1, [r0]"]
    if program.shcsr_enables:
        lines += _store(SHCSR, program.shcsr_enables)
    shpr = bytearray(12)  # exceptions 4-15
    for number, priority in program.system_priorities.items():
        shpr[number - 4] = priority
    for i in range(0, 12, 4):
        value = int.from_bytes(shpr[i : i + 4], "little")
        if value:
            lines += _store(SHPR1 + i, value)
    for i in range(0, IRQS, 4):
        value = int.from_bytes(bytes(program.irq_priorities[i : i + 4]), "little")
        if value:
            lines += _store(NVIC_IPR0 + i, value)
    if program.irq_enables:
        lines += _store(NVIC_ISER0, program.irq_enables)
    if program.on_psp:
        lines += ["    ldr r0, =psp_top", "    msr psp, r0", "    movs r0, #2", "    msr control, r0"]
    lines += ["    dsb", "    isb"]
    regs = program.registers
    if program.fp_enabled:
        for i in range(32):
            if f"s{i}" in regs:
                lines += [f"    ldr r0, ={_word(regs[f's{i}'])}", f"    vmov s{i}, r0"]
        if "fpscr" in regs:
            lines += [f"    ldr r0, ={_word(regs['fpscr'])}", "    vmsr fpscr, r0"]
    if "apsr" in regs:
        lines += [f"    ldr r0, ={_word(regs['apsr'])}", "    msr APSR_nzcvqg, r0"]
    for i in range(13):
        lines.append(f"    ldr r{i}, ={_word(regs.get(f'r{i}', 0))}")
    return lines


# The handlers' log: one word appended at the next free place (r1-r3 used; value in `reg`).
def _log(reg: str) -> list[str]:
    return [
        "    ldr r1, =log_count",
        "    ldr r2, [r1]",
        f"    cmp r2, #{LOG_WORDS}",
        "    bhs 8f",
        "    ldr r3, =log",
        f"    str {reg}, [r3, r2, lsl #2]",
        "    adds r2, #1",
        "    str r2, [r1]",
        "8:",
    ]


# The return address in the frame of the exception being handled, into r0.
def _stacked_pc() -> list[str]:
    return ["    tst lr, #4", "    ite eq", "    mrseq r0, msp", "    mrsne r0, psp",
            "    ldr r0, [r0, #24]"]


def _handlers() -> list[str]:
    # Generic_Handler_even: the same place as a plain label, for a vector without the Thumb bit
    lines = ["Generic_Handler_even:", "    .thumb_func", "Generic_Handler:", "    mrs r0, ipsr"]
    lines += _log("r0")
    lines += _stacked_pc() + _log("r0") + ["    mrs r0, ipsr"]
    lines += [
        "    ldr r1, =fp_use",
        "    ldrb r2, [r1, r0]",
        "    cbz r2, 3f",
        "    vmov s0, r0",
        "    vadd.f32 s1, s0, s0",
        "3:  ldr r1, =actions",
        "    add r1, r1, r0, lsl #3",
        "    ldr r2, [r1]",
        "    cbz r2, 4f",
        "    ldr r3, [r1, #4]",
        "    mov.w r12, #0",
        "    str r12, [r1]",
        "    str r3, [r2]",
        "pend_stored_handler:",
        "    dsb",
        "    isb",
        "pend_synced_handler:",
        "4:  mrs r0, ipsr",
        "    orr r0, r0, #0x100",
    ]
    lines += _log("r0") + ["    bx lr"]
    lines += ["    .thumb_func", "Fault_Handler:", "    mrs r0, ipsr"] + _log("r0")
    lines += ["    ldr r0, =0xE000ED28", "    ldr r0, [r0]"] + _log("r0")
    lines += ["    ldr r0, =0xE000ED2C", "    ldr r0, [r0]"] + _log("r0")
    lines += ["    ldr r12, =0xE000ED28", "    ldr r0, [r12]", "    tst r0, #0x8000", "    beq 5f",
              "    ldr r0, [r12, #16]"] + _log("r0")
    lines += ["5:  ldr r0, [r12]", "    tst r0, #0x80", "    beq 6f", "    ldr r0, [r12, #12]"]
    lines += _log("r0")
    lines += [
        "6:  ldr r0, [r12]",  # CFSR and HFSR are cleared by writing ones
        "    str r0, [r12]",
        "    ldr r1, [r12, #4]",
        "    str r1, [r12, #4]",
        # Without a fault status this is an escalated SVC, which returns past the SVC already
        "    cbz r0, 7f",
        "    tst lr, #4",  # the frame, on the stack the exception came from
        "    ite eq",
        "    mrseq r0, msp",
        "    mrsne r0, psp",
        "    ldr r1, [r0, #24]",
        "    ldrh r2, [r1]",
        "    cmp r2, #0xE800",
        "    ite hs",
        "    addhs r1, r1, #4",
        "    addlo r1, r1, #2",
        "    str r1, [r0, #24]",
        "7:  mrs r0, ipsr",
        "    orr r0, r0, #0x100",
    ]
    lines += _log("r0") + ["    bx lr"]
    return lines


def _epilogue() -> list[str]:
    lines = ["    .global done", "    .thumb_func", "done:", "    ldr r0, =sysdump"]
    for i, name in enumerate(["primask", "basepri", "faultmask", "control", "msp", "psp", "apsr",
                              "ipsr"]):
        lines += [f"    mrs r1, {name}", f"    str r1, [r0, #{4 * i}]"]
    lines += ["    add r0, r0, #32", "    vstm r0, {s0-s31}"]
    lines += ["    .global done_sys", "    .thumb_func", "done_sys:", "    b done_sys", "    .ltorg"]
    return lines


def _data(program: Program) -> list[str]:
    actions = [(0, 0)] * 64
    for number, action in program.actions.items():
        actions[number] = action
    fp_use = bytes(1 if n in program.fp_in_handler else 0 for n in range(64))
    lines = ["    .data", "    .align 3", "    .global buffer", "buffer:"]
    lines += [f"    .byte {', '.join(str(b) for b in program.buffer[i:i + 16])}"
              for i in range(0, len(program.buffer), 16)]
    lines += ["    .global log_count, log, sysdump", "log_count: .word 0",
              f"log: .fill {LOG_WORDS}, 4, 0", "sysdump: .fill 40, 4, 0", "actions:"]
    lines += [f"    .word {_word(a)}, {_word(v)}" for a, v in actions]
    lines += [f"fp_use: .byte {', '.join(str(b) for b in fp_use)}", "    .align 3",
              "    .fill 64, 4, 0", "psp_top:", "    .global data_end", "data_end:"]
    return lines


def render(program: Program) -> str:
    lines = ["    .syntax unified", "    .thumb", "    .fpu fpv4-sp-d16"]
    lines += _vector_table(program) + _setup(program) + program.body + _epilogue()
    lines += _handlers() + program.extra + ["    .ltorg"] + _data(program)
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------
# Random programs


INTERESTING = [0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000,
               0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0xFFFFFFFE,
               0xFFFF8000, 0x00FF00FF, 0x55555555, 0xAAAAAAAA]
FLOATS = [0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000, 0x7FC00000,
          0x7F800001, 0xFFC00001, 0x00000001, 0x807FFFFF, 0x00800000, 0x7F7FFFFF, 0x4B000001,
          0x4F000000, 0xCF000000, 0x4F800000, 0x3F000000, 0x40490FDB, 0xC2C80000, 0x47800000]
CONDITIONS = ["eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt", "le"]
# r9 holds the buffer's address and r10 is the base of the loads and stores that need one: the
# body never writes either but through the forms that set them up.
DATA = ["r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r11", "r12"]
LOW = ["r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"]
SHIFTS = ["lsl", "lsr", "asr", "ror"]


class Generator:
    """One random program per seed: the same seed gives the same program."""

    def __init__(self, seed: int):
        self.rng = random.Random(seed)
        self.label = 0
        self.subroutines: list[str] = []
        self.fp = True

    def value(self) -> int:
        rng = self.rng
        return rng.choice(INTERESTING) if rng.random() < 0.6 else rng.getrandbits(32)

    def float_bits(self) -> int:
        rng = self.rng
        if rng.random() < 0.5:
            return rng.choice(FLOATS)
        if rng.random() < 0.5:  # an ordinary value
            return struct.unpack("<I", struct.pack("<f", rng.uniform(-1e6, 1e6)))[0]
        return rng.getrandbits(32)

    def new_label(self) -> str:
        self.label += 1
        return f"L{self.label}"

    def reg(self, low: bool = False) -> str:
        return self.rng.choice(LOW if low else DATA)

    def regs(self, count: int, low: bool = False) -> list[str]:
        return self.rng.sample(LOW if low else DATA, count)

    def modified_immediate(self) -> int:
        rng = self.rng
        b = rng.randrange(256)
        form = rng.randrange(5)
        if form == 0:
            return b
        if form == 1:
            return b | b << 16
        if form == 2:
            return b << 8 | b << 24
        if form == 3:
            return b * 0x01010101
        return (0x80 | b) << rng.randrange(0, 25)

    def sreg(self) -> str:
        return f"s{self.rng.randrange(32)}"

    # -- instruction classes -----------------------------------------------------------------

    def alu16(self) -> list[str]:
        rng = self.rng
        d, m = self.regs(2, low=True)
        op = rng.choice(["adds", "subs", "adcs", "sbcs", "ands", "orrs", "eors", "bics", "mvns",
                         "rsbs", "muls", "lsls", "lsrs", "asrs", "rors", "tst", "cmp", "cmn",
                         "movs", "immediate", "shift_immediate"])
        if op == "rsbs":
            return [f"    rsbs {d}, {m}, #0"]
        if op == "muls":
            return [f"    muls {d}, {m}, {d}"]
        if op == "immediate":
            which = rng.choice(["movs", "adds", "subs", "cmp"])
            return [f"    {which} {d}, #{rng.randrange(256)}"]
        if op == "shift_immediate":
            which = rng.choice(["lsls", "lsrs", "asrs"])
            low = 0 if which == "lsls" else 1
            return [f"    {which} {d}, {m}, #{rng.randrange(low, 32)}"]
        if op in ("tst", "cmp", "cmn", "mvns", "movs"):
            return [f"    {op} {d}, {m}"]
        return [f"    {op} {d}, {d}, {m}"]

    def alu32(self) -> list[str]:
        rng = self.rng
        d, n, m = self.reg(), self.reg(), self.reg()
        s = rng.choice(["", "s"])
        kind = rng.randrange(6)
        if kind == 0:
            op = rng.choice(["add", "adc", "sub", "sbc", "rsb", "and", "orr", "orn", "eor", "bic"])
            shift = f", {rng.choice(SHIFTS)} #{rng.randrange(1, 32)}" if rng.random() < 0.5 else ""
            return [f"    {op}{s}.w {d}, {n}, {m}{shift}"]
        if kind == 1:
            op = rng.choice(["add", "adc", "sub", "sbc", "rsb", "and", "orr", "orn", "eor", "bic",
                             "mov", "mvn", "cmp", "cmn", "tst", "teq"])
            imm = self.modified_immediate()
            if op in ("mov", "mvn"):
                return [f"    {op}{s}.w {d}, #{imm}"]
            if op in ("cmp", "cmn", "tst", "teq"):
                return [f"    {op}.w {n}, #{imm}"]
            return [f"    {op}{s}.w {d}, {n}, #{imm}"]
        if kind == 2:
            op = rng.choice(["lsl", "lsr", "asr", "ror"])
            return [f"    {op}{s}.w {d}, {n}, {m}"]
        if kind == 3:
            which = rng.choice(["movw", "movt", "addw", "subw", "rrx"])
            if which == "rrx":
                return [f"    rrx{s} {d}, {n}"]
            if which in ("addw", "subw"):
                return [f"    {which} {d}, {n}, #{rng.randrange(4096)}"]
            return [f"    {which} {d}, #{rng.randrange(65536)}"]
        if kind == 4:
            which = rng.choice(["ubfx", "sbfx", "bfi", "bfc", "clz", "rbit", "rev", "rev16",
                                "revsh", "uxtb", "uxth", "sxtb", "sxth", "uxtab", "sxtah"])
            lsb = rng.randrange(32)
            width = rng.randrange(1, 33 - lsb)
            if which in ("ubfx", "sbfx", "bfi"):
                return [f"    {which} {d}, {n}, #{lsb}, #{width}"]
            if which == "bfc":
                return [f"    bfc {d}, #{lsb}, #{width}"]
            if which in ("uxtb", "uxth", "sxtb", "sxth"):
                return [f"    {which}.w {d}, {n}, ror #{rng.choice([0, 8, 16, 24])}"]
            if which in ("uxtab", "sxtah"):
                return [f"    {which} {d}, {n}, {m}, ror #{rng.choice([0, 8, 16, 24])}"]
            return [f"    {which}.w {d}, {n}" if which.startswith("rev") else f"    {which} {d}, {n}"]
        which = rng.choice(["mul", "mla", "mls", "umull", "smull", "umlal", "smlal", "sdiv", "udiv"])
        if which in ("umull", "smull", "umlal", "smlal"):
            lo, hi = self.regs(2)
            return [f"    {which} {lo}, {hi}, {n}, {m}"]
        if which in ("mla", "mls"):
            return [f"    {which} {d}, {n}, {m}, {self.reg()}"]
        if which == "mul":
            return [f"    mul.w {d}, {n}, {m}"]
        return [f"    {which} {d}, {n}, {m}"]

    def dsp(self) -> list[str]:
        rng = self.rng
        d, n, m, a = self.reg(), self.reg(), self.reg(), self.reg()
        kind = rng.randrange(5)
        if kind == 0:
            op = rng.choice(["qadd", "qsub", "qdadd", "qdsub"])
            return [f"    {op} {d}, {m}, {n}"]
        if kind == 1:
            prefix = rng.choice(["s", "q", "sh", "u", "uq", "uh"])
            op = rng.choice(["add16", "sub16", "add8", "sub8", "asx", "sax"])
            return [f"    {prefix}{op} {d}, {n}, {m}"] + (
                [f"    sel {self.reg()}, {n}, {m}"] if rng.random() < 0.3 else [])
        if kind == 2:
            op = rng.choice(["smulbb", "smulbt", "smultb", "smultt", "smulwb", "smulwt", "smmul",
                             "smmulr", "smuad", "smuadx", "smusd", "smusdx"])
            return [f"    {op} {d}, {n}, {m}"]
        if kind == 3:
            op = rng.choice(["smlabb", "smlatb", "smlawb", "smlad", "smlsdx", "smmla", "smmls",
                             "usada8"])
            if rng.random() < 0.3:
                lo, hi = self.regs(2)
                return [f"    {rng.choice(['smlalbb', 'smlald', 'smlsld', 'umaal'])} {lo}, {hi}, {n}, {m}"]
            return [f"    {op} {d}, {n}, {m}, {a}"]
        op = rng.choice(["ssat", "usat", "ssat16", "usat16", "pkhbt", "pkhtb", "uxtb16", "sxtb16",
                         "usad8"])
        if op in ("ssat", "usat"):
            low = 1 if op == "ssat" else 0
            shift = rng.choice(["", f", lsl #{rng.randrange(32)}", f", asr #{rng.randrange(1, 32)}"])
            return [f"    {op} {d}, #{rng.randrange(low, low + 32)}, {n}{shift}"]
        if op in ("ssat16", "usat16"):
            low = 1 if op == "ssat16" else 0
            return [f"    {op} {d}, #{rng.randrange(low, low + 16)}, {n}"]
        if op == "pkhbt":
            return [f"    pkhbt {d}, {n}, {m}, lsl #{rng.randrange(32)}"]
        if op == "pkhtb":
            return [f"    pkhtb {d}, {n}, {m}, asr #{rng.randrange(1, 33)}"]
        if op == "usad8":
            return [f"    usad8 {d}, {n}, {m}"]
        return [f"    {op} {d}, {n}, ror #{rng.choice([0, 8, 16, 24])}"]

    def flags(self) -> list[str]:
        rng = self.rng
        r = self.reg()
        return [rng.choice([f"    msr APSR_nzcvq, {r}", f"    msr APSR_g, {r}",
                            f"    mrs {r}, apsr"])]

    def base(self, offset: int) -> list[str]:
        return [f"    add r10, r9, #{offset}"]

    def memory(self) -> list[str]:
        rng = self.rng
        kind = rng.randrange(8)
        t = self.reg()
        size = rng.choice([("ldr", 4), ("str", 4), ("ldrh", 2), ("strh", 2), ("ldrsh", 2),
                           ("ldrb", 1), ("strb", 1), ("ldrsb", 1)])
        op, width = size
        if kind == 0:  # immediate offset, aligned or not
            offset = rng.randrange(0, BUFFER_BYTES - 4)
            if rng.random() < 0.7:
                offset &= ~(width - 1)
            return [f"    {op} {t}, [r9, #{offset}]"]
        if kind == 1:  # register offset, masked into the buffer
            i = self.reg()
            shift = rng.randrange(4)
            mask = (BUFFER_BYTES // 2 - 1) >> shift
            if rng.random() < 0.7:  # mostly aligned to the access
                mask &= ~((width - 1) >> shift)
            return [f"    and {i}, {i}, #{mask}", f"    {op} {t}, [r9, {i}, lsl #{shift}]"]
        if kind == 2:  # pre- or post-indexed with write-back on r10
            offset = rng.randrange(8, 40) & ~(width - 1)
            step = rng.choice([1, 2, 4, 8, -4, -8]) * width
            form = rng.choice([f"[r10, #{step}]!", f"[r10], #{step}"])
            return self.base(offset) + [f"    {op} {t}, {form}"]
        if kind == 3:  # doubleword: off a word when r10 is
            lo, hi = self.regs(2)
            offset = rng.choice([0, 8, 16, 2, 4, 6])
            which = rng.choice(["ldrd", "strd"])
            return self.base(offset) + [f"    {which} {lo}, {hi}, [r10, #{rng.choice([0, 8, -8])}]"]
        if kind == 4:  # multiple
            regs = sorted(self.regs(rng.randrange(1, 5)), key=lambda r: int(r[1:]))
            offset = rng.choice([16, 32, 48, 18, 34])
            op = rng.choice(["ldm", "stm", "ldmdb", "stmdb"])
            wb = rng.choice(["", "!"])
            return self.base(offset) + [f"    {op} r10{wb}, {{{', '.join(regs)}}}"]
        if kind == 5:  # exclusive pair on one address
            status, value = self.regs(2)
            loaded = self.reg()
            width = rng.choice(["", "b", "h"])
            offset = {"": 4, "b": 1, "h": 2}[width] * rng.randrange(4)
            between = self.alu16() if rng.random() < 0.5 else []
            lines = self.base(offset)
            if width == "":
                lines += [f"    ldrex {loaded}, [r10]"]
            else:
                lines += [f"    ldrex{width} {loaded}, [r10]"]
            if rng.random() < 0.2:
                between.append("    clrex")
            lines += between + [f"    strex{width} {status}, {value}, [r10]"]
            return lines
        if kind == 6:  # a load outside the memory map: a precise BusFault
            return [f"    ldr r12, ={_word(UNMAPPED)}", f"    ldr {self.reg()}, [r12]"]
        regs = sorted(self.regs(rng.randrange(1, 4), low=True), key=lambda r: int(r[1:]))
        middle = self.alu16()
        return [f"    push {{{', '.join(regs)}}}"] + middle + [f"    pop {{{', '.join(regs)}}}"]

    def fp_op(self) -> list[str]:
        rng = self.rng
        d, n, m = self.sreg(), self.sreg(), self.sreg()
        kind = rng.randrange(7)
        if kind == 0:
            op = rng.choice(["vadd", "vsub", "vmul", "vdiv", "vnmul", "vmla", "vmls", "vnmla",
                             "vnmls", "vfma", "vfms", "vfnma", "vfnms"])
            return [f"    {op}.f32 {d}, {n}, {m}"]
        if kind == 1:
            op = rng.choice(["vabs", "vneg", "vsqrt", "vmov"])
            return [f"    {op}.f32 {d}, {m}"]
        if kind == 2:
            op = rng.choice(["vcvt.s32.f32", "vcvtr.s32.f32", "vcvt.u32.f32", "vcvtr.u32.f32",
                             "vcvt.f32.s32", "vcvt.f32.u32", "vcvtb.f32.f16", "vcvtt.f32.f16",
                             "vcvtb.f16.f32", "vcvtt.f16.f32"])
            return [f"    {op} {d}, {m}"]
        if kind == 3:  # fixed point, in place
            op = rng.choice(["vcvt.f32.s32", "vcvt.f32.u32", "vcvt.s32.f32", "vcvt.u32.f32",
                             "vcvt.f32.s16", "vcvt.f32.u16", "vcvt.s16.f32", "vcvt.u16.f32"])
            bits = rng.randrange(1, 17 if "16" in op else 33)
            return [f"    {op} {d}, {d}, #{bits}"]
        if kind == 4:
            op = rng.choice(["vcmp.f32", "vcmpe.f32"])
            other = m if rng.random() < 0.8 else "#0"
            return [f"    {op} {d}, {other}", "    vmrs APSR_nzcv, fpscr"]
        if kind == 5:
            r = self.reg()
            which = rng.randrange(5)
            if which == 0:
                return [f"    vmov {d}, {r}"]
            if which == 1:
                return [f"    vmov {r}, {d}"]
            if which == 2:
                mantissa, exponent = rng.randrange(16, 32), rng.randrange(-3, 5)
                value = rng.choice([1, -1]) * mantissa / 16 * 2.0 ** exponent
                return [f"    vmov.f32 {d}, #{value!r}"]
            if which == 3:
                return [f"    vmrs {r}, fpscr"]
            bits = rng.getrandbits(32) & 0xF7C0009F
            return [f"    ldr {r}, ={_word(bits)}", f"    vmsr fpscr, {r}"]
        offset = 4 * rng.randrange(BUFFER_BYTES // 4 - 1)
        which = rng.choice(["vldr", "vstr", "vpush", "vldm"])
        if which in ("vldr", "vstr"):
            return [f"    {which} {d}, [r9, #{offset}]"]
        if which == "vpush":
            first = rng.randrange(30)
            regs = f"{{s{first}-s{first + rng.randrange(1, 3)}}}"
            return [f"    vpush {regs}", f"    vpop {regs}"]
        first = rng.randrange(28)
        base = rng.choice([16, 32, 18])
        return self.base(base) + [
            f"    {rng.choice(['vldm', 'vstm'])} r10, {{s{first}-s{first + rng.randrange(1, 4)}}}"]

    def it_block(self) -> list[str]:
        rng = self.rng
        cond = rng.choice(CONDITIONS)
        count = rng.randrange(1, 5)
        pattern = "".join(rng.choice("te") for _ in range(count - 1))
        inverse = {"eq": "ne", "ne": "eq", "cs": "cc", "cc": "cs", "mi": "pl", "pl": "mi",
                   "vs": "vc", "vc": "vs", "hi": "ls", "ls": "hi", "ge": "lt", "lt": "ge",
                   "gt": "le", "le": "gt"}
        lines = [f"    it{pattern} {cond}"]
        for k in range(count):
            c = cond if k == 0 or pattern[k - 1] == "t" else inverse[cond]
            lines.append(self.conditional(c))
        return lines

    def conditional(self, c: str) -> str:
        rng = self.rng
        d, n, m = self.reg(), self.reg(), self.reg()
        choice = rng.randrange(6)
        if choice == 0:
            return f"    add{c}.w {d}, {n}, {m}"
        if choice == 1:
            return f"    adds{c}.w {d}, {n}, #{rng.randrange(256)}"
        if choice == 2:
            return f"    mov{c}.w {d}, #{self.modified_immediate()}"
        if choice == 3:
            return f"    eors{c}.w {d}, {n}, {m}, lsr #{rng.randrange(1, 32)}"
        if choice == 4:
            return f"    ldr{c}.w {d}, [r9, #{4 * rng.randrange(BUFFER_BYTES // 4)}]"
        return f"    cmp{c}.w {n}, {m}"

    def branch(self) -> list[str]:
        rng = self.rng
        skip = self.new_label()
        kind = rng.randrange(3)
        filler = self.alu16() + self.alu32()
        if kind == 0:
            return [f"    b{rng.choice(CONDITIONS)} {skip}"] + filler + [f"{skip}:"]
        if kind == 1:
            return [f"    {rng.choice(['cbz', 'cbnz'])} {self.reg(low=True)}, {skip}"] + filler + \
                [f"{skip}:"]
        name = f"sub{len(self.subroutines)}"
        self.subroutines += ["    .thumb_func", f"{name}:"] + self.alu16() + self.alu32() + \
            ["    bx lr"]
        return [f"    bl {name}"]

    def pend(self, address: int, value: str) -> list[str]:
        """A store that makes an exception pending, then the ISB by which it must be taken."""
        label = self.new_label()
        return [f"    ldr r11, ={_word(address)}", f"    mov.w r12, {value}", "    str r12, [r11]",
                f"pend_stored_{label}:", "    isb", f"pend_synced_{label}:"]

    def exception(self) -> list[str]:
        rng = self.rng
        kind = rng.randrange(8)
        if kind == 0:
            return [f"    svc #{rng.randrange(256)}"]
        if kind == 1:
            return self.pend(ICSR, f"#{rng.choice([PENDSVSET, PENDSTSET])}")
        if kind == 2:
            return self.pend(NVIC_ISPR0, f"#{rng.randrange(1, 1 << IRQS)}")
        if kind == 3:
            return self.pend(STIR, f"#{rng.randrange(IRQS)}")
        if kind == 4:
            return [rng.choice(["    cpsid i", "    cpsie i"])]
        if kind == 5:
            value = rng.choice([0, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xE0])
            which = rng.choice(["basepri", "basepri_max"])
            return [f"    mov.w r12, #{value}", f"    msr {which}, r12", "    isb"]
        if kind == 6:
            return [f"    udf #{rng.randrange(256)}"]
        return [f"    mov.w r12, #{rng.randrange(2)}", "    msr primask, r12"]

    def body(self, length: int) -> list[str]:
        rng = self.rng
        classes = [(self.alu16, 4), (self.alu32, 6), (self.dsp, 2), (self.flags, 1),
                   (self.memory, 4), (self.it_block, 2), (self.branch, 1), (self.exception, 2)]
        classes.append((self.fp_op, 5 if self.fp else 1))
        population = [c for c, w in classes for _ in range(w)]
        lines: list[str] = []
        for _ in range(length):
            lines += rng.choice(population)()
        return lines

    def program(self) -> Program:
        rng = self.rng
        self.fp = rng.random() < 0.85
        registers = {f"r{i}": self.value() for i in range(13)}
        registers.update({f"s{i}": self.float_bits() for i in range(32)})
        registers["fpscr"] = rng.getrandbits(32) & 0x03C00000 if rng.random() < 0.5 else 0
        registers["apsr"] = rng.getrandbits(32) & 0xF80F0000
        del registers["r9"], registers["r10"]
        body = ["    ldr r9, =buffer", "    mov r10, r9"] + self.body(rng.randrange(20, 60))
        priorities = [0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0]
        system = {n: rng.choice(priorities) for n in (MEM_MANAGE, BUS_FAULT, USAGE_FAULT, SVCALL,
                                                      PENDSV, SYSTICK)}
        actions = {}
        for number in rng.sample([SVCALL, PENDSV, SYSTICK] + [FIRST_IRQ + i for i in range(IRQS)],
                                 rng.randrange(4)):
            target = rng.choice(["irq", "pendsv", "systick"])
            if target == "irq":
                actions[number] = (NVIC_ISPR0, 1 << rng.randrange(IRQS))
            else:
                actions[number] = (ICSR, PENDSVSET if target == "pendsv" else PENDSTSET)
        fp_in_handler = set()
        if self.fp:
            fp_in_handler = {n for n in [SVCALL, PENDSV, SYSTICK] + list(range(16, 16 + IRQS))
                             if rng.random() < 0.3}
        return Program(
            body=body,
            fp_enabled=self.fp,
            shcsr_enables=rng.choice([0, 7 << 16, rng.getrandbits(3) << 16]),
            ccr_bits=rng.choice([0, 8, 16, 24]),
            system_priorities=system,
            irq_priorities=[rng.choice(priorities) for _ in range(IRQS)],
            irq_enables=rng.getrandbits(IRQS),
            actions=actions,
            fp_in_handler=fp_in_handler,
            on_psp=rng.random() < 0.25,
            registers=registers,
            buffer=bytes(rng.getrandbits(8) for _ in range(BUFFER_BYTES)),
            extra=self.subroutines,
        )


def random_program(seed: int) -> Program:
    return Generator(seed).program()
