# The runs through the module are the tools' runs: the same events as the tools' logs, the same
# options and refusals, the firmware's state at each byte, expectations checked afterwards.
import threading

import numpy as np
import pytest

import motion_tools as mt
from conftest import tool_log

RUNNERS = {"sim": (mt.sim, "MOTION_SIM"), "board": (mt.board, "BOARD_EMU")}


def tool_args(runner: str) -> list[str]:
    return [str(mt.shipped_firmware())] if runner == "board" else []


@pytest.mark.parametrize("runner", RUNNERS)
@pytest.mark.parametrize("scenario,options,tool_options", [
    (None, {}, []),
    ("slow_sweep.csv", {}, []),
    ("noisy_rest.csv", {"duration": 7.5}, ["--duration", "7.5"]),
    (None, {"pll_never_locks": True}, ["--pll-never-locks"]),
    (None, {"no_sensor": True, "duration": 6}, ["--no-sensor", "--duration", "6"]),
])
def test_events_are_the_tools(runner, scenario, options, tool_options, scenarios, tmp_path):
    run_fn, tool = RUNNERS[runner]
    files = [str(scenarios / scenario)] if scenario else []
    run = run_fn(scenarios / scenario if scenario else None, **options)
    assert run.events == tool_log(tool, *tool_args(runner), *files, *tool_options,
                                  tmp_path=tmp_path)


def test_rows_arrays_and_file_give_one_run(scenarios, tmp_path):
    rows = [(0, 0, 0, 0), (6, 0, 0, 0), (6.5, 0, 40.5, -120), (9, 0, 40.5, -120), (9.25, 0, 0, 0)]
    file = tmp_path / "turn.csv"
    file.write_text("t_s,gx_dps,gy_dps,gz_dps\n" + "".join(
        ",".join(str(v) for v in row) + "\n" for row in rows))
    by_file = mt.sim(file)
    columns = np.array(rows, dtype=float).T
    for run in (mt.sim(mt.Scenario(rows)), mt.sim(mt.Scenario.from_arrays(*columns))):
        assert run.events == by_file.events
        assert run.end_ns == by_file.end_ns == 14_250_000_000  # the last row and 5 s


def test_state_at_each_byte_follows_the_turn():
    run = mt.sim(mt.Scenario([(0, 0, 0, 0), (6, 0, 0, 0), (7, 0, 0, 150), (8, 0, 0, 150),
                              (8.1, 0, 0, 0)]), duration=10)
    before = run.bytes[run.bytes["time_ns"] < 6e9]
    turning = run.bytes[(run.bytes["time_ns"] > 7.2e9) & (run.bytes["time_ns"] < 8e9)]
    assert np.all(before["movFB"] == 0) and np.all(before["gz"] == 0)
    assert np.all(np.abs(turning["gz"] - 150) < 1)
    assert np.all(turning["movFB"] > 0) and np.all(turning["movLR"] == 0)
    assert set(run.codes(7.5, 8)) == {mt.COMMANDS["MOV_FB_PLUS"]}
    last = run.bytes[-1]
    assert f"movFB {last['movFB']}, movLR {last['movLR']}" in run.summary
    assert run.bands[-1].tolist()[1:] == (0, 0, 0, 0)


def test_checks_say_what_broke():
    run = mt.board(duration=12)
    assert run.check("no halt", "bytes are commands", "pa8 falls between 5.0 and 5.2 s")
    verdict = run.check("bytes from 8 to 10 s are MOV_FB_PLUS")
    assert not verdict
    [(expectation, held, why, events)] = verdict.results
    assert (expectation, held) == ("line 1: bytes from 8 to 10 s are MOV_FB_PLUS", False)
    assert why == "byte 0x00 MOV_NEUTRAL, not 0x01 MOV_FB_PLUS"
    assert ">     8.217256 s  byte 0x00 MOV_NEUTRAL" in events
    assert verdict.text.startswith("expectations: 0 of 1 held")


def test_stored_log_and_expectation_file(scenarios, tmp_path):
    sim = mt.sim(log=tmp_path / "sim.csv")
    board = mt.board()
    assert sim.check_file(scenarios / "default.expect")
    assert board.check_file(scenarios / "default.expect")
    assert sim.check_log(tmp_path / "sim.csv")
    assert not board.check_log(tmp_path / "sim.csv")
    assert board.check_log(tmp_path / "sim.csv", tolerance_us=300)


@pytest.mark.parametrize("call,message", [
    (lambda: mt.sim(duration=0), "--duration"),
    (lambda: mt.sim(whoami=300), "--whoami: not a byte"),
    (lambda: mt.board(firmware="/nonexistent.elf"), "/nonexistent.elf"),
    (lambda: mt.sim(mt.Scenario([(1, 0, 0, 0), (0, 0, 0, 0)])), "line 3"),
    (lambda: mt.sim(mt.Scenario([(0, 0, 0)])), "row 1 has 3 values"),
    (lambda: mt.sim(mt.Scenario([(0, 0, 0, float("nan"))])), "line 2"),
    (lambda: mt.sim().check("bytes are fine"), "line 1"),
    (lambda: mt.sim().check_log("/nonexistent.csv"), "/nonexistent.csv"),
    (lambda: mt.sim().check_log("/dev/null", tolerance_us=-1), "from 0 to 1000000"),
])
def test_refusals_are_the_tools(call, message):
    with pytest.raises(mt.InputError, match=message.replace(".", r"\.")):
        call()


def test_options_are_only_the_tools_and_values_stay_values(tmp_path):
    with pytest.raises(TypeError, match="realtime"):
        mt.sim(realtime=1)
    with pytest.raises(TypeError, match="gdb"):
        mt.board(gdb=0)
    # A file name that looks like an option is a file name.
    mt.sim(duration=1, log=tmp_path / "--vcd")
    assert (tmp_path / "--vcd").read_text().startswith("time_ns,signal,value\n")
    # The board's own outputs: its coverage.
    mt.board(duration=1, coverage=tmp_path / "run.info")
    assert (tmp_path / "run.info").read_text().startswith("TN:board_emu\nSF:")


def test_an_output_over_an_input_is_refused(tmp_path):
    image = tmp_path / "firmware.elf"
    image.write_bytes(mt.shipped_firmware().read_bytes())
    with pytest.raises(mt.InputError, match="would overwrite an input"):
        mt.board(firmware=image, duration=1, vcd=image)
    assert image.read_bytes() == mt.shipped_firmware().read_bytes()


def test_runs_in_turn_from_threads_each_from_reset():
    expected = mt.sim(duration=20).events
    results = []
    threads = [threading.Thread(target=lambda: results.append(mt.sim(duration=20).events))
               for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [expected] * 8
