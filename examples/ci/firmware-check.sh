#!/bin/sh
# A CI job for the motion transmitter's firmware: the sources on the simulated board and the
# image on the emulated board, each against the shipped expectations of the built-in scenario,
# with a JUnit report for each run (for the CI's test view) and the summary, event log and
# waveform kept as artifacts. Exits non-zero when any run did not show what
# its expectations say (status 3 from the tool) or failed.
#
#   sh examples/ci/firmware-check.sh [TOOLS_DIR] [IMAGE] [REPORTS_DIR]
#     TOOLS_DIR    where motion-sim and board-emu are (default build/host/bin)
#     IMAGE        the board image (default build/target/firmware.elf)
#     REPORTS_DIR  where the reports and artifacts go (default ci-reports)
set -eu
cd "$(dirname "$0")/../.."
tools=${1:-build/host/bin}
image=${2:-build/target/firmware.elf}
reports=${3:-ci-reports}
mkdir -p "$reports"

status=0
check() {
  name=$1
  shift
  if "$@" --expect scenarios/default.expect --junit "$reports/$name.xml" \
      --log "$reports/$name.csv" --vcd "$reports/$name.vcd" >"$reports/$name.txt"; then
    echo "$name: as expected"
  else
    echo "$name: not as expected (status $?); see $reports/$name.txt"
    status=1
  fi
}

check motion-sim "$tools/motion-sim"
check board-emu "$tools/board-emu" "$image"
exit "$status"
