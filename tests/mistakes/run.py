"""Runs one bring-up mistake on both runners, the simulation and the emulated board, and holds
each to what the board shows and both to the same warnings, word for word.

    run.py NAME MOTION_SIM BOARD_EMU IMAGE
"""
import csv
import pathlib
import subprocess
import sys
import tempfile

import mistakes

SECONDS = "8"  # calibration (about 5 s) and the first command bytes


def run(command, log):
    done = subprocess.run(command + ["--duration", SECONDS, "--log", str(log)],
                          capture_output=True, text=True, timeout=120, check=False)
    if done.returncode != 0:
        raise AssertionError(f"{command[0]} ended with {done.returncode}: {done.stderr}")
    with open(log, newline="") as f:
        events = list(csv.DictReader(f))
    warnings = [line.split("warning: ", 1)[1] for line in done.stderr.splitlines()
                if "warning: " in line]
    return {"summary": done.stdout, "events": events, "warnings": warnings}


def symptom(result):
    """What the run shows as a board would: the four symptoms of the table."""
    signals = [e["signal"] for e in result["events"]]
    if "halt" in signals:
        return "halt"
    if "pa8" not in signals:
        return "calibration line dead"
    sensor = next(line for line in result["summary"].splitlines() if line.startswith("sensor: "))
    if sensor.endswith("not addressed") or sensor.endswith("nothing on the bus"):
        return "sensor silent"
    if sensor.startswith("sensor: never answered"):
        return "sensor unanswered"
    if "tx" not in signals:
        return "radio silent"
    if "sensor: identified and configured" in result["summary"]:
        return "runs"
    return "other"


def main(name, motion_sim, board_emu, image):
    mistake = mistakes.by_name(name)
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        runs = {"motion-sim": run([motion_sim], work / "sim.csv"),
                "board-emu": run([board_emu, image], work / "emu.csv")}
    failures = []
    for tool, result in runs.items():
        if symptom(result) != mistake.board:
            failures.append(f"{tool} shows '{symptom(result)}', the board '{mistake.board}':\n"
                            f"{result['summary']}")
        if tuple(result["warnings"]) != mistake.says:
            failures.append(f"{tool} says {result['warnings']}, not {list(mistake.says)}")
    if failures:
        sys.exit(f"{name}:\n" + "\n".join(failures))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
