#!/usr/bin/env python3
"""Runs random firmware-shaped programs on board-emu with each speed shortcut alone off, all of
them on and none, and compares the event logs byte for byte (PA8 edges, the bytes sent, the
halt with its place and time). A program starts the tick, then does a random list of steps:
delays of many shapes on a tick handler of a random shape (counting by one or more, every few
ticks, through a call, or leaving a value in r4-r7 as no C handler may), sleeps in WFI, busy
loops, bytes sent with a wait on the line, PA8 toggles; it ends in a spin that is a halt.

    run.py --board-emu PATH --seeds 0:40 [--keep DIR]

Prints each program whose logs differ, and a closing count; exits 1 when one differed.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
PROGRAMS = HERE.parent / "emu" / "programs"
ARM_FLAGS = ["-mcpu=cortex-m4", "-mthumb", "-O2", "-ffreestanding", "-nostdlib",
             "-mfloat-abi=soft", "-ffp-contract=off", "-T", str(PROGRAMS / "test.ld"),
             "-I", str(PROGRAMS)]
SETS = {
    "none": ["--no-idle-skipping", "--no-tick-folding", "--no-interpreter"],
    "all": [],
    "no-idle-skipping": ["--no-idle-skipping"],
    "no-tick-folding": ["--no-tick-folding"],
    "no-interpreter": ["--no-interpreter"],
}

# Tick handlers: C bodies, or naked assembly (the ones that break the calling convention).
HANDLERS = [
    ("count", "void SysTick_Handler(void) { ticks = ticks + {step}; }"),
    ("countdown", "static uint32_t left = {every};\n"
                  "void SysTick_Handler(void) { if (--left == 0) { left = {every}; "
                  "ticks = ticks + {step}; } }"),
    ("call", "__attribute__((noinline)) static void add(uint32_t k) { ticks = ticks + k; }\n"
             "void SysTick_Handler(void) { add({step}); }"),
    ("clobber", "__attribute__((naked)) void SysTick_Handler(void) {\n"
                "    __asm volatile(\"ldr r3, =ticks\\n ldr {reg}, [r3]\\n adds {reg}, #{step}\\n"
                " str {reg}, [r3]\\n bx lr\\n .ltorg\\n\");\n}"),
    ("pa8", "void SysTick_Handler(void) { ticks = ticks + {step};\n"
            "    if ((ticks & 63u) == 0) { GPIOA_BSRR = (ticks & 64u) ? (1u << 8) : (1u << 24); } }"),
]

DELAYS = [
    "{{ const uint32_t s = ticks; while (ticks - s < {n}u) {{ }} }}",
    "{{ const uint32_t s = ticks; while ((int32_t)(ticks - (s + {n}u)) < 0) {{ }} }}",
    "{{ const uint32_t e = ticks + {n}u; while (ticks < e) {{ }} }}",
    "{{ const uint32_t s = ticks; while (ticks - s <= {n}u) {{ __asm volatile(\"nop\"); }} }}",
    "{{ const uint32_t s = ticks; while (ticks - s < {n}u) {{ __asm volatile(\"wfi\"); }} }}",
    "{{ for (volatile uint32_t i = 0; i < {n}u * 40u; ++i) {{ }} }}",
    "{{ USART2_TDR = {byte}u; while ((USART2_ISR & USART2_TC) == 0) {{ }} USART2_ICR = USART2_TC; }}",
    "{{ GPIOA_BSRR = {pin}; }}",
    # A wait on a register that the "clobber" handler also writes: it ends at the next tick
    # there, n ticks on elsewhere.
    "{{ __asm volatile(\"ldr r3, =ticks\\n ldr {reg}, [r3]\\n adds {reg}, #{n}\\n"
    "1: ldr r2, [r3]\\n cmp r2, {reg}\\n blo 1b\\n\" : : : \"r2\", \"r3\", \"{reg}\", \"cc\"); }}",
]


def program(seed: int) -> str:
    rng = random.Random(seed)
    name, handler = rng.choice(HANDLERS)
    handler = handler.replace("{step}", str(rng.choice([1, 1, 1, 2, 5])))
    handler = handler.replace("{every}", str(rng.randrange(2, 5)))
    reg = rng.choice(["r4", "r5", "r6", "r7"])
    handler = handler.replace("{reg}", reg)
    steps = []
    for _ in range(rng.randrange(6, 20)):
        delay = rng.choice(DELAYS)
        steps.append("    " + delay.format(n=rng.choice([0, 1, 2, 3, 10, 37, 120]),
                                           byte=rng.randrange(256), reg=reg,
                                           pin=rng.choice(["1u << 8", "1u << 24"])))
    # A handler that leaves a value in r4-r7 may run at any instruction: the code around its
    # waits keeps nothing there.
    keep = " : : : \"r4\", \"r5\", \"r6\", \"r7\"" if name == "clobber" else ""
    body = "\n".join(steps) if not keep else "\n".join(
        f"{s}\n    __asm volatile(\"\"{keep});" for s in steps)
    return f"""/* shortcut_diff seed {seed}: tick handler "{name}" */
#include "test_chip.h"

volatile uint32_t ticks;

{handler}

int main(void) {{
    pa8_start_high();
    RCC_APB1ENR1 |= 1u << 17;
    USART2_BRR = 417;
    USART2_CR1 = (1u << 3) | 1u;
    systick_start({rng.choice([3999, 999, 399])});
{body}
    return 0;
}}
"""


def build(seed: int, work: Path) -> Path:
    source = work / f"seed_{seed}.c"
    elf = work / f"seed_{seed}.elf"
    source.write_text(program(seed), encoding="utf-8")
    subprocess.run(["arm-none-eabi-gcc", *ARM_FLAGS, "-o", str(elf), str(PROGRAMS / "test_start.c"),
                    str(source)], check=True, capture_output=True, text=True)
    return elf


def log(board_emu: str, elf: Path, options: list[str]) -> str:
    result = subprocess.run([board_emu, str(elf), "--duration", "4", "--log", "-", *options],
                            capture_output=True, text=True, check=False)
    return f"exit {result.returncode}\n{result.stdout}"


def compare(board_emu: str, seed: int, work: Path) -> list[str]:
    elf = build(seed, work)
    logs = {name: log(board_emu, elf, options) for name, options in SETS.items()}
    reference = logs["none"]
    if "halt" not in reference:
        return [f"seed_{seed}: no halt in 4 s"]
    return [f"seed_{seed}: {name} differs from none" for name, text in logs.items()
            if text != reference]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--board-emu", required=True)
    parser.add_argument("--seeds", required=True, help="FIRST:END")
    parser.add_argument("--keep", help="a folder for the sources and images")
    args = parser.parse_args()
    first, _, end = args.seeds.partition(":")
    with tempfile.TemporaryDirectory(prefix="shortcut_diff_") as temporary:
        work = Path(args.keep or temporary)
        work.mkdir(parents=True, exist_ok=True)
        seeds = range(int(first), int(end))
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
            found = list(pool.map(lambda s: compare(args.board_emu, s, work), seeds))
    failed = [line for lines in found for line in lines]
    for line in failed:
        print(line)
    bad = {line.split(":")[0] for line in failed}
    print(f"{len(seeds) - len(bad)} passed, {len(bad)} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
