# The package's own tests: its fixtures, and pytest's for running a test file as a user would.
import os
import subprocess
from pathlib import Path

import pytest

pytest_plugins = ["motion_tools.pytest_plugin", "pytester"]

SCENARIOS = Path(__file__).resolve().parents[2] / "scenarios"


def tool_log(tool: str, *args: str, tmp_path: Path) -> list[tuple[int, str, int | str]]:
    """The event log of a run of one of the tools (MOTION_SIM or BOARD_EMU), as rows."""
    log = tmp_path / f"{tool}.csv"
    subprocess.run([os.environ[tool], *args, "--log", str(log)], check=True,
                   stdout=subprocess.DEVNULL)
    rows = []
    for line in log.read_text().splitlines()[1:]:
        time, signal, value = line.split(",")
        rows.append((int(time), signal, value if signal in ("halt", "reset") else int(value)))
    return rows


@pytest.fixture
def scenarios() -> Path:
    return SCENARIOS
