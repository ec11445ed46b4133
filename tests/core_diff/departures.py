"""Where QEMU 7.2's Cortex-M4 (the reference) departs from the architecture, each with the rule
it breaks (Armv7-M Architecture Reference Manual) and a test that recognises it in a program
and a difference. A difference that no entry explains fails the comparison."""

from __future__ import annotations

import struct
from dataclasses import dataclass
from typing import Callable


@dataclass(frozen=True)
class Departure:
    name: str
    rule: str
    # (program's symbols, field, reference fields, emulator fields) -> explained
    explains: Callable[[dict[str, int], str, dict, dict], bool]


UFRDY = 1 << 10


def _ufrdy(_symbols: dict[str, int], field: str, reference: dict, emulator: dict) -> bool:
    ref, emu = reference.get(field), emulator.get(field)
    return field == "scs.fpccr" and isinstance(ref, int) and isinstance(emu, int) and \
        ref == emu | UFRDY


def _values(field: str, record: dict) -> list[int]:
    value = record[field]
    if isinstance(value, list):
        return [int(v, 16) for v in value]
    return list(struct.unpack(f"<{len(value) // 8}I", bytes.fromhex(value)))


def _pend_latency(symbols: dict[str, int], field: str, reference: dict, emulator: dict) -> bool:
    if field not in ("log", "stack", "rest_of_data") or not all(
            isinstance(r.get(field), (list, str)) for r in (reference, emulator)):
        return False
    ref, emu = _values(field, reference), _values(field, emulator)
    # Return addresses: the emulator's just after a pending store, QEMU's after the ISB
    windows = {symbols[name] | 1: symbols["pend_synced_" + name[len("pend_stored_"):]]
               for name in symbols if name.startswith("pend_stored_")}
    windows.update({k & ~1: v for k, v in windows.items()})
    return len(ref) == len(emu) and all(
        r == e or windows.get(e) in (r, r & ~1) for r, e in zip(ref, emu))


BFARVALID = 1 << 15


def _unaligned_bfar(_symbols: dict[str, int], field: str, reference: dict, emulator: dict) -> bool:
    """BFAR entries of the fault log: QEMU's the aligned word, the emulator's the address."""
    if field != "log" or not all(isinstance(r.get(field), list) for r in (reference, emulator)):
        return False
    ref, emu = _values(field, reference), _values(field, emulator)
    return len(ref) == len(emu) and all(
        r == e or (i >= 2 and emu[i - 2] & BFARVALID and e & 3 and r == e & ~3)
        for i, (r, e) in enumerate(zip(ref, emu)))


DIVBYZERO = 1 << 25


def _divide_destination(_symbols: dict[str, int], field: str, reference: dict,
                        emulator: dict) -> bool:
    """A register-holding field of a program that took a DIVBYZERO fault, its log the same."""
    log = reference.get("log")
    if not isinstance(log, list) or log != emulator.get("log"):
        return False
    values = [int(entry, 16) for entry in log]
    # A fault's entries: its exception number (3 to 6), then CFSR
    divided = any(3 <= number <= 6 and cfsr & DIVBYZERO for number, cfsr in zip(values, values[1:]))
    return divided and (field in ("stack", "rest_of_data") or field.startswith("core.r"))


def _no_sleep_on_exit(symbols: dict[str, int], _field: str, _reference: dict,
                      _emulator: dict) -> bool:
    return "sleeponexit_set" in symbols


KNOWN: list[Departure] = [
    Departure(
        "FPCCR.UFRDY on a v7-M core",
        "Armv7-M's FPCCR has LSPACT, USER, THREAD, HFRDY, MMRDY, BFRDY, MONRDY, LSPEN and ASPEN; "
        "bit 10 is reserved. QEMU 7.2 sets Armv8-M's UFRDY there on every lazily stacked entry.",
        _ufrdy),
    Departure(
        "an exception pended by a store is taken at the next translation block",
        "A store to ICSR, NVIC_ISPR or STIR that makes an exception pending has it taken at any "
        "point up to the context synchronization (ISB) that follows; the Cortex-M4 takes it "
        "after the store. QEMU 7.2 takes it where its translation block ends, which may be after "
        "the ISB: the frame's return address then differs by the instructions between.",
        _pend_latency),
    Departure(
        "BFAR of an unaligned access holds the aligned word",
        "When an unaligned access faults, BFAR holds the address the instruction requested, even "
        "if it is not the address of the faulting bytes (Cortex-M3/M4/M7 generic user guides, "
        "BFAR). QEMU 7.2 records the address of the aligned word it accessed.",
        _unaligned_bfar),
    Departure(
        "SDIV or UDIV writes its destination on a DIVBYZERO fault",
        "A fault is precise: the instruction that faults does not complete and leaves its "
        "destination register as it was (Armv7-M, DIV_0_TRP). QEMU 7.2 writes a value to it "
        "before it takes the UsageFault, which then shows in the register and in the frames "
        "that stack it. Explained only in a program whose log (the same on both) holds a "
        "DIVBYZERO fault, and only in registers and stacked frames.",
        _divide_destination),
    Departure(
        "SCR.SLEEPONEXIT ignored",
        "With SCR.SLEEPONEXIT set, an exception return to thread mode enters sleep instead of "
        "running thread code (Armv7-M, SCR). QEMU 7.2 returns to the thread. Only a program "
        "that marks where it sets the bit (sleeponexit_set) is explained, and its case gives "
        "the architecture's values that the emulator must show.",
        _no_sleep_on_exit),
]


def explain(symbols: dict[str, int], field: str, reference: dict, emulator: dict) -> str | None:
    for departure in KNOWN:
        if departure.explains(symbols, field, reference, emulator):
            return departure.name
    return None
