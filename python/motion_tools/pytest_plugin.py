"""pytest fixtures for runs of the firmware: ``sim`` and ``board``, each a function that runs
one scenario (see motion_tools.sim and motion_tools.board), and ``expect_held``, which fails a
test with the tools' verdict when a run does not show what it must.

Enable it with ``-p motion_tools.pytest_plugin`` or ``pytest_plugins = ["motion_tools.pytest_plugin"]``
in a conftest.py; ``--firmware FILE`` names the image the ``board`` fixture runs.
"""

from __future__ import annotations

import functools
from pathlib import Path

import pytest

import motion_tools


def pytest_addoption(parser):
    parser.addoption("--firmware", metavar="FILE", default=None,
                     help="the image the board fixture runs (default: the shipped one, or "
                          "$MOTION_FIRMWARE)")


@pytest.fixture
def sim():
    """Runs the firmware's sources on the simulated board: sim(scenario, **options)."""
    return motion_tools.sim


@pytest.fixture
def board(request):
    """Runs the image on the emulated board: board(scenario, **options)."""
    firmware = request.config.getoption("--firmware") or motion_tools.shipped_firmware()
    if not Path(firmware).is_file():
        pytest.fail(f"no image to run: {firmware} (build it, or name one with --firmware)")
    return functools.partial(motion_tools.board, firmware=firmware)


def expect_held(run: motion_tools.Run, *expectations: str) -> motion_tools.Verdict:
    """Fails the test, showing the verdict, unless every expectation holds of the run."""
    verdict = run.check(*expectations)
    if not verdict:
        pytest.fail(f"the run did not show what it must:\n{verdict.text}", pytrace=False)
    return verdict


@pytest.fixture(name="expect_held")
def expect_held_fixture():
    """expect_held(run, *expectations): fails the test with the verdict unless they all hold."""
    return expect_held
