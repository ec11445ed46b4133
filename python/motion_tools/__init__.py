"""Runs of the motion transmitter's firmware in this process, in virtual time.

``sim`` runs the firmware's sources on the simulated board, as motion-sim does; ``board`` runs
the firmware image on the emulated board, as board-emu does. Both take the tools' options as
keyword arguments (``duration=12``, ``no_sensor=True``, ``log="run.csv"``), refuse what the
tools refuse in the tools' words (``InputError``), and give back a ``Run``: its events as numpy
record arrays, the summary the tools print, and expectations in the tools' language checked
against it (``run.check("no halt", "bytes are commands")``).

Runs take turns: the simulated firmware is one per process. Use processes to run many at once.
"""

from __future__ import annotations

import math
import os
from pathlib import Path
from typing import Iterable, NamedTuple, Sequence

from . import _runs
from ._location import SHIPPED_FIRMWARE
from ._runs import InputError, WriteError

__all__ = ["Scenario", "Run", "Verdict", "Event", "sim", "board", "shipped_firmware",
           "InputError", "WriteError", "COMMANDS"]

# The command codes, by the names the summaries and expectations use: {"MOV_NEUTRAL": 0, ...}.
COMMANDS: dict[str, int] = _runs.COMMANDS

HEADER = "t_s,gx_dps,gy_dps,gz_dps"


class Scenario:
    """The motion the user makes: rows of (t_s, gx_dps, gy_dps, gz_dps), rates in degrees per
    second, linear between rows and held after the last. Made from rows, from four arrays, or
    read from a scenario file (whose leading ``# sensor:`` comments then apply)."""

    def __init__(self, rows: Iterable[Sequence[float]] = (), *, name: str = "scenario"):
        lines = [HEADER]
        for number, row in enumerate(rows, start=1):
            values = [float(value) for value in row]
            if len(values) != 4:
                raise InputError(f"{name}: row {number} has {len(values)} values, not 4")
            lines.append(",".join(repr(value) for value in values))
        self.name = name
        self.file: Path | None = None
        self._csv: str | None = "\n".join(lines) + "\n"
        self._last_s = float(lines[-1].split(",")[0]) if len(lines) > 1 else None

    @classmethod
    def from_arrays(cls, t_s, gx_dps, gy_dps, gz_dps, *, name: str = "scenario") -> "Scenario":
        """The rows from four arrays (or sequences) of one length."""
        lengths = {len(t_s), len(gx_dps), len(gy_dps), len(gz_dps)}
        if len(lengths) != 1:
            raise InputError(f"{name}: the four arrays differ in length: {sorted(lengths)}")
        return cls(zip(t_s, gx_dps, gy_dps, gz_dps), name=name)

    @classmethod
    def read(cls, file: str | os.PathLike) -> "Scenario":
        """A scenario file, given to the run as the tools take it."""
        scenario = cls(name=os.fspath(file))
        scenario.file = Path(file)
        scenario._csv = None
        return scenario

    def __repr__(self) -> str:
        return f"Scenario({self.name!r})"


class Event(NamedTuple):
    """A row of the event log: pa8 (level), tx (byte), halt (function), reset (cause)."""
    time_ns: int
    signal: str
    value: int | str


class Verdict:
    """Expectations checked against a run: true when all held; ``text`` is the verdict as the
    tools print it (each expectation, and for one that did not hold why, with the events around
    the one that broke it)."""

    def __init__(self, verdict):
        self.held: bool = verdict.held
        self.text: str = verdict.text
        self.results = [(r.expectation, r.held, r.why, r.events) for r in verdict.results]

    def __bool__(self) -> bool:
        return self.held

    def __str__(self) -> str:
        return self.text

    def __repr__(self) -> str:
        return f"Verdict(held={self.held})"


class Run:
    """A finished run: where it ended, its events and its summary."""

    def __init__(self, run):
        recording = run.recording
        self._recording = recording
        self.end_ns: int = run.end_ns
        self.halted_in: str | None = run.halted_in
        self.warnings: list[str] = run.warnings
        self.not_shown: list[str] = run.not_shown
        self.clipping: list[tuple[str, int, int]] = run.clipping
        self.summary: str = run.summary
        # time_ns, value, bit_period_ps, then the firmware's gx gy gz newzval newyval movFB
        # movLR BV just before the byte
        self.bytes = recording.bytes()
        self.pa8 = recording.pa8()  # time_ns, level
        self.bands = recording.bands()  # time_ns, min_z max_z min_y max_y, at each PA8 edge
        # time_ns, kind (0 start, 1 repeated start, 2 byte, 3 stop), value, ack, scl_period_ps
        self.i2c = recording.i2c()
        self.halts: list[tuple[int, str]] = recording.halts()
        self.resets: list[tuple[int, str]] = recording.resets()

    @property
    def end_s(self) -> float:
        return self.end_ns / 1e9

    @property
    def events(self) -> list[Event]:
        """The event log's rows, in the log's order."""
        return [Event(*row) for row in self._recording.log_rows()]

    def codes(self, from_s: float = 0.0, to_s: float = math.inf):
        """The bytes sent within [from_s, to_s), as a numpy array."""
        times = self.bytes["time_ns"]
        chosen = (times >= from_s * 1e9) & (times < to_s * 1e9)
        return self.bytes["value"][chosen]

    def check(self, *expectations: str) -> Verdict:
        """Expectations in the tools' language, one a string (or several lines in one)."""
        return Verdict(_runs.check(self._recording, "\n".join(expectations) + "\n"))

    def check_file(self, file: str | os.PathLike) -> Verdict:
        """The expectations of a file, as --expect reads it."""
        return Verdict(_runs.check_file(self._recording, os.fspath(file)))

    def check_log(self, file: str | os.PathLike, tolerance_us: int = 0) -> Verdict:
        """The run's event log against a stored one, as --expect-log compares them."""
        return Verdict(_runs.check_log(self._recording, os.fspath(file), tolerance_us))

    def __repr__(self) -> str:
        ended = f"halted in {self.halted_in}" if self.halted_in else "end of run"
        return f"Run({self.end_s:.6f} s, {len(self.bytes)} bytes, {ended})"


# The tools' options a run takes here, by keyword: True for a switch; the live ones (pace,
# lines, producer, page, debugger) are not among them.
_RUN_OPTIONS = ("duration", "log", "vcd", "whoami", "sensor_profile", "ad0_high", "no_sensor",
                "pll_never_locks", "pllsai1_never_locks", "i2c_bus_stuck", "no_tick_folding")
_BOARD_OPTIONS = _RUN_OPTIONS + ("coverage", "profile", "load_address", "no_idle_skipping",
                                 "no_interpreter")


def _text(value) -> str:
    if isinstance(value, float):
        return repr(value)  # every bit of it
    if isinstance(value, os.PathLike):
        return os.fspath(value)
    return str(value)


def _arguments(options: dict, allowed: tuple[str, ...], tool: str) -> list[str]:
    args = []
    for key, value in options.items():
        if key not in allowed:
            raise TypeError(f"{tool} takes no option {key!r}; it takes {', '.join(allowed)}")
        option = "--" + key.replace("_", "-")
        if isinstance(value, bool):
            if value:
                args.append(option)
        elif value is not None:
            # One argument with its value, so that a value is never read as an option.
            args.append(f"{option}={_text(value)}")
    return args


def _motion(scenario: Scenario | str | os.PathLike | None) -> tuple[list[str], str | None, str]:
    """The scenario as the tool takes it: a file among the positional arguments, or rows as
    the scenario's text."""
    if scenario is None:
        return [], None, "built-in scenario"
    if not isinstance(scenario, Scenario):
        scenario = Scenario.read(scenario)
    if scenario.file is not None:
        return [os.fspath(scenario.file)], None, scenario.name
    return [], scenario._csv, scenario.name


def sim(scenario: Scenario | str | os.PathLike | None = None, **options) -> Run:
    """The firmware's sources on the simulated board, from reset: the built-in scenario when
    none is given; a run of rows lasts to the last row and AFTER_LAST_ROW_S beyond it unless a
    duration is given."""
    files, csv, name = _motion(scenario)
    args = _arguments(options, _RUN_OPTIONS, "sim") + ["--"] + files
    return Run(_runs.run_sim(args, csv, name))


def board(scenario: Scenario | str | os.PathLike | None = None, *,
          firmware: str | os.PathLike | None = None, **options) -> Run:
    """The firmware image (ELF, .hex or .bin; the shipped one unless named) on the emulated
    board, from reset."""
    image = os.fspath(firmware) if firmware is not None else os.fspath(shipped_firmware())
    files, csv, name = _motion(scenario)
    args = _arguments(options, _BOARD_OPTIONS, "board") + ["--", image] + files
    return Run(_runs.run_board(args, csv, name))


def shipped_firmware() -> Path:
    """The image the board runs unless another is named: $MOTION_FIRMWARE when set, else the
    one built or installed with this package."""
    return Path(os.environ.get("MOTION_FIRMWARE", SHIPPED_FIRMWARE))


AFTER_LAST_ROW_S = _runs.AFTER_LAST_ROW_S
BUILT_IN_DURATION_S = _runs.BUILT_IN_DURATION_S
