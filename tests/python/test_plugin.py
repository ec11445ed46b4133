# The pytest plugin as a user meets it: a test file using its fixtures, run by pytest.
import os


def test_fixtures_run_and_a_failure_shows_the_verdict(pytester):
    pytester.makepyfile("""
        import motion_tools as mt

        def test_rest_is_neutral(sim, expect_held):
            run = sim(mt.Scenario([(0, 0, 0, 0)]), duration=8)
            expect_held(run, "bytes from 5.1 to 8 s are MOV_NEUTRAL", "no halt")

        def test_board_halts_without_its_pll(board):
            assert board(pll_never_locks=True, duration=1).halted_in == "Error_Handler"

        def test_a_wrong_expectation(board, expect_held):
            expect_held(board(duration=9), "bytes from 6 to 9 s are MOV_LR_PLUS")
    """)
    result = pytester.runpytest("-p", "motion_tools.pytest_plugin")
    result.assert_outcomes(passed=2, failed=1)
    result.stdout.fnmatch_lines(["*the run did not show what it must:*",
                                 "*FAIL  line 1: bytes from 6 to 9 s are MOV_LR_PLUS*",
                                 "*>*6.013256 s  byte 0x00 MOV_NEUTRAL*"])


def test_firmware_option_names_the_image(pytester):
    pytester.makepyfile("""
        def test_runs(board):
            board(duration=1)
    """)
    result = pytester.runpytest("-p", "motion_tools.pytest_plugin", "--firmware",
                                "/nonexistent.elf")
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*no image to run: /nonexistent.elf*"])
