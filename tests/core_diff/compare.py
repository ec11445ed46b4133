"""What two cores' results for one program differ in, field by field, with the differences that
a known departure of the reference core explains set apart by name."""

from __future__ import annotations

import struct
from dataclasses import dataclass

import departures
import program

SYSDUMP = ["primask", "basepri", "faultmask", "control", "msp", "psp", "apsr", "ipsr"] + [
    f"s{i}" for i in range(32)]


def _words(hex_text: str) -> list[int]:
    raw = bytes.fromhex(hex_text)
    return list(struct.unpack(f"<{len(raw) // 4}I", raw[: len(raw) // 4 * 4]))


def fields(result: dict) -> dict[str, object]:
    """A flat record of everything a run showed: registers, the log, the dump, memory."""
    if not result.get("reached"):
        return {"reached": False, "stopped_at": result.get("stopped_at"),
                **{f"core.{k}": v for k, v in result.get("core", {}).items()}}
    out: dict[str, object] = {"reached": True}
    out.update({f"core.{k}": v for k, v in result["core"].items()})
    out.update({f"scs.{k}": (int.from_bytes(bytes.fromhex(v), "little") if v else None)
                for k, v in result["scs"].items()})
    words = _words(result["data"])
    at = program.BUFFER_BYTES // 4
    out["buffer"] = result["data"][: program.BUFFER_BYTES * 2]
    count = words[at]
    out["log"] = [f"{w:#x}" for w in words[at + 1 : at + 1 + min(count, program.LOG_WORDS)]]
    at += 1 + program.LOG_WORDS
    out.update({f"dump.{name}": words[at + i] for i, name in enumerate(SYSDUMP)})
    at += 40
    out["actions"] = [f"{w:#x}" for w in words[at : at + 128]]
    out["rest_of_data"] = result["data"][(at + 128) * 8 :]
    out["stack"] = result["stack"]
    return out


@dataclass
class Difference:
    field: str
    reference: object
    emulator: object
    departure: str | None = None  # the name of the known departure that explains it

    def __str__(self) -> str:
        why = f"  [known departure: {self.departure}]" if self.departure else ""
        if self.field.startswith("expected "):
            return f"{self.field}: {_show(self.reference)}, board-emu {_show(self.emulator)}"
        if isinstance(self.reference, str) and isinstance(self.emulator, str):
            return f"{self.field}: {_blob_difference(self.reference, self.emulator)}{why}"
        return f"{self.field}: qemu {_show(self.reference)}, board-emu {_show(self.emulator)}{why}"


def _show(v: object) -> str:
    return f"{v:#010x}" if isinstance(v, int) and not isinstance(v, bool) else str(v)


def _blob_difference(reference: str, emulator: str, most: int = 6) -> str:
    """The words of two memory dumps (hex) that differ, by byte offset."""
    a, b = _words(reference), _words(emulator)
    rows = [f"+{4 * i:#x} qemu {x:#010x} board-emu {y:#010x}"
            for i, (x, y) in enumerate(zip(a, b)) if x != y]
    more = f" (+{len(rows) - most} more words)" if len(rows) > most else ""
    return "; ".join(rows[:most]) + more


def differences(symbols: dict[str, int], reference: dict, emulator: dict) -> list[Difference]:
    ref, emu = fields(reference), fields(emulator)
    found = [Difference(k, ref.get(k), emu.get(k)) for k in sorted(set(ref) | set(emu))
             if ref.get(k) != emu.get(k)]
    for d in found:
        d.departure = departures.explain(symbols, d.field, ref, emu)
    return found


def unexpected(expected: dict[str, int], emulator: dict) -> list[Difference]:
    """The fields where the emulator does not show the architecture's value."""
    emu = fields(emulator)
    return [Difference(f"expected {k}", v, emu.get(k)) for k, v in expected.items()
            if emu.get(k) != v]
