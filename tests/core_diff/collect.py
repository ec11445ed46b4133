"""Run inside gdb-multiarch (`gdb-multiarch -batch -nx -x collect.py`): for each program of a job
file, starts one core under its GDB server, stops it at `done` (reading the core registers) and
at `done_sys` (reading the dumped special registers, the data, the stack and the fault status
registers), and writes what it read as JSON.

The job file is named by the environment variable CORE_DIFF_JOB: {"runner": "qemu" or
"board-emu", "board_emu": path, "programs": [{"name", "elf"}], "out": path}.
"""

import json
import os
import re
import subprocess

import gdb  # pylint: disable=import-error

CORE = [f"r{i}" for i in range(13)] + ["sp", "lr", "pc", "xpsr", "fpscr"]
# System control registers read at the end, by gdb as a debugger reads them.
SCS = {"icsr": 0xE000ED04, "shcsr": 0xE000ED24, "cfsr": 0xE000ED28, "hfsr": 0xE000ED2C,
       "fpccr": 0xE000EF34, "fpcar": 0xE000EF38}
STACK_TOP = 0x20020000
STACK_BYTES = 512
TIMEOUT_S = 20  # a core that never reaches the end (a lockup) is ended by then
MAX_STOPS = 200  # board-emu stops at every fault it takes; each is continued


def symbol(name):
    return int(gdb.parse_and_eval(f"(unsigned int)&{name}"))


def pc():
    return int(gdb.parse_and_eval("$pc")) & 0xFFFFFFFF


def read(address, size):
    try:
        return bytes(gdb.selected_inferior().read_memory(address, size)).hex()
    except gdb.MemoryError:
        return None


def connect(job, elf):
    """Starts the runner halted at reset and connects gdb; the process to end afterwards."""
    if job["runner"] == "qemu":
        gdb.execute(
            f"target remote | exec timeout {TIMEOUT_S} qemu-system-arm -M netduinoplus2 "
            f"-display none -monitor none -serial none -S -gdb stdio -kernel {elf}", to_string=True)
        return None
    process = subprocess.Popen([job["board_emu"], elf, "--duration", "10", "--gdb"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in process.stderr:
        found = re.search(r"listening on (127\.0\.0\.1:\d+)", line)
        if found:
            gdb.execute(f"target remote {found.group(1)}", to_string=True)
            break
    return process


def run_to(address):
    """Continues until PC is at `address`; False when the run ended or stopped for good first."""
    gdb.execute("delete", to_string=True)
    gdb.execute(f"break *{address:#x}", to_string=True)
    for _ in range(MAX_STOPS):
        try:
            gdb.execute("continue", to_string=True)
        except gdb.error:
            return False
        if not gdb.selected_inferior().pid or not gdb.selected_thread():
            return False
        if pc() == address:
            return True
    return False


def collect(job, elf):
    gdb.execute(f"file {elf}", to_string=True)
    done, done_sys = symbol("done"), symbol("done_sys")
    buffer, data_end = symbol("buffer"), symbol("data_end")
    process = connect(job, elf)
    result = {"reached": False}
    try:
        if run_to(done):
            result["core"] = {r: int(gdb.parse_and_eval(f"${r}")) & 0xFFFFFFFF for r in CORE}
            if run_to(done_sys):
                result["reached"] = True
                result["data"] = read(buffer, data_end - buffer)
                result["stack"] = read(STACK_TOP - STACK_BYTES, STACK_BYTES)
                result["scs"] = {name: read(address, 4) for name, address in SCS.items()}
        else:
            result["stopped_at"] = pc() if gdb.selected_thread() else None
    finally:
        try:
            gdb.execute("kill", to_string=True)
        except gdb.error:
            pass
        if process:
            process.kill()
            process.wait()
    return result


def main():
    with open(os.environ["CORE_DIFF_JOB"], encoding="utf-8") as f:
        job = json.load(f)
    gdb.execute("set pagination off")
    gdb.execute("set confirm off")
    # A core that is slow to start on a loaded machine must not put the replies out of step
    gdb.execute(f"set remotetimeout {TIMEOUT_S}")
    # board-emu reports each fault it takes as a signal; the program's handlers deal with them
    for signal in ("SIGSEGV", "SIGILL", "SIGBUS", "SIGFPE"):
        gdb.execute(f"handle {signal} nostop noprint nopass", to_string=True)
    results = {}
    for program in job["programs"]:
        try:
            results[program["name"]] = collect(job, program["elf"])
        except gdb.error as error:
            results[program["name"]] = {"reached": False, "error": str(error)}
    with open(job["out"], "w", encoding="utf-8") as f:
        json.dump(results, f, indent=1, sort_keys=True)


main()
