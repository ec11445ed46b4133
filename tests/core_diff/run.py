#!/usr/bin/env python3
"""Runs Cortex-M4 programs on board-emu and on QEMU's netduinoplus2, both stopped through their
GDB servers by gdb-multiarch, and compares everything each shows at the end: the core and FP
registers, the special registers, the fault status registers, what the exception handlers
logged, the data and the stack.

    run.py --board-emu PATH --seeds 0:40          random programs of seeds 0 to 39
    run.py --board-emu PATH --cases               the hand-written cases (cases.py)
    run.py ... --keep DIR                         keep sources, images and results in DIR

Prints one line per program that differs, with each difference, and a closing count; exits 1
when a difference that no known departure of QEMU explains was found.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import cases  # noqa: E402
import compare  # noqa: E402
import program  # noqa: E402

ARM_FLAGS = ["-mcpu=cortex-m4", "-mthumb", "-mfloat-abi=hard", "-mfpu=fpv4-sp-d16",
             "-nostdlib", "-T", str(HERE / "program.ld")]


def build(name: str, source: str, work: Path) -> Path:
    asm = work / f"{name}.S"
    elf = work / f"{name}.elf"
    asm.write_text(source, encoding="utf-8")
    subprocess.run(["arm-none-eabi-gcc", *ARM_FLAGS, "-o", str(elf), str(asm)], check=True,
                   capture_output=True, text=True)
    return elf


def symbols(elf: Path) -> dict[str, int]:
    listing = subprocess.run(["arm-none-eabi-nm", str(elf)], check=True, capture_output=True,
                             text=True).stdout
    return {name: int(address, 16) for address, _, name in
            (line.split() for line in listing.splitlines() if len(line.split()) == 3)}


def collect(runner: str, board_emu: str, programs: list[dict], work: Path) -> dict:
    job = work / f"job_{runner}.json"
    out = work / f"results_{runner}.json"
    job.write_text(json.dumps({"runner": runner, "board_emu": board_emu, "programs": programs,
                               "out": str(out)}), encoding="utf-8")
    env = dict(os.environ, CORE_DIFF_JOB=str(job))
    subprocess.run(["gdb-multiarch", "-batch", "-nx", "-x", str(HERE / "collect.py")], env=env,
                   check=True, capture_output=True)
    return json.loads(out.read_text(encoding="utf-8"))


def sources(args: argparse.Namespace) -> dict[str, str]:
    if args.cases:
        return {case.name: program.render(case.program) for case in cases.CASES}
    first, _, last = args.seeds.partition(":")
    return {f"seed_{seed}": program.render(program.random_program(seed))
            for seed in range(int(first), int(last))}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--board-emu", required=True)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--seeds", help="FIRST:END, the seeds of random programs")
    group.add_argument("--cases", action="store_true", help="the hand-written cases")
    parser.add_argument("--keep", help="a folder for the sources, images and results")
    parser.add_argument("--jobs", type=int, default=2, help="runs of each core at once")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="core_diff_") as temporary:
        work = Path(args.keep or temporary)
        work.mkdir(parents=True, exist_ok=True)
        texts = sources(args)
        expected = {case.name: case.expected for case in cases.CASES} if args.cases else {}
        with concurrent.futures.ThreadPoolExecutor(max(1, os.cpu_count() or 1)) as pool:
            elfs = dict(zip(texts, pool.map(lambda n: build(n, texts[n], work), texts)))
        names = list(texts)
        chunks = [names[i :: args.jobs] for i in range(args.jobs)]
        with concurrent.futures.ThreadPoolExecutor(2 * args.jobs) as pool:
            runs = {(runner, i): pool.submit(
                collect, runner, args.board_emu,
                [{"name": n, "elf": str(elfs[n])} for n in chunk], work / f"{runner}_{i}")
                for runner in ("qemu", "board-emu") for i, chunk in enumerate(chunks)
                if chunk and not (work / f"{runner}_{i}").mkdir(exist_ok=True)}
            results = {runner: {} for runner in ("qemu", "board-emu")}
            for (runner, _), run in runs.items():
                results[runner].update(run.result())

        failed = explained = 0
        for name in names:
            found = compare.differences(symbols(elfs[name]), results["qemu"][name],
                                        results["board-emu"][name])
            found += compare.unexpected(expected.get(name, {}), results["board-emu"][name])
            if found:
                unexplained = [d for d in found if not d.departure]
                failed += bool(unexplained)
                explained += not unexplained
                verdict = "DIFFERS" if unexplained else "explained"
                print(f"{name}: {verdict}")
                for d in found:
                    print(f"    {d}")
        passed = len(names) - failed
        print(f"{passed} passed, {failed} failed" + (f" ({explained} by known departures of QEMU)"
                                                    if explained else ""))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
