# What a firmware team's pytest file looks like: a turn forward, and what the board must send.
#   python3 -m pytest -p motion_tools.pytest_plugin examples/python/test_firmware.py
import pytest

import motion_tools as mt

TURN_FORWARD = mt.Scenario([(0, 0, 0, 0), (6, 0, 0, 0), (6.5, 0, 0, 120), (9, 0, 0, 120),
                            (9.5, 0, 0, 0)], name="turn forward")


@pytest.mark.parametrize("runner", ["sim", "board"])
def test_a_turn_forward_sends_fb_plus(runner, request, expect_held):
    run = request.getfixturevalue(runner)(TURN_FORWARD, duration=12)
    expect_held(run, "pa8 falls between 5.0 and 5.2 s",
                "bytes from 7 to 9 s are MOV_FB_PLUS",
                "period 38 ms within 1 ms", "no halt")
    assert run.codes(7, 9).size > 50  # about 26 a second


def test_without_the_sensor_nothing_moves(board):
    run = board(TURN_FORWARD, no_sensor=True, duration=12)
    assert set(run.codes()) == {mt.COMMANDS["MOV_NEUTRAL"]}
