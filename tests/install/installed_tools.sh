#!/bin/sh
# Installs the build's tools (prefix: cmake --install; deb: the package CPack makes, unpacked
# with dpkg-deb -x) into a scratch folder and runs each from there: their versions, a run of
# each firmware runner against the shipped expectations, the page served and fetched, the
# monitor on bytes kept in a file, and the Python package imported from there. Exits non-zero at the first thing that is not so.
# With `python` (a build that makes the Python package), the package is checked too.
#   sh installed_tools.sh prefix|deb BUILD_DIR [python]
set -eu
form=$1
build=$2
python=${3-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$form" = prefix ]; then
  cmake --install "$build" --prefix "$work/root/usr" >/dev/null
else
  (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
  package=$(ls "$work"/package/*.deb)
  depends=$(dpkg-deb -f "$package" Depends)
  needs() {
    case "$depends" in *"$1"*) ;; *) echo "no dependency on $1: $depends"; exit 1 ;; esac
  }
  needs libelf1
  [ -z "$python" ] || { needs python3-numpy; needs "python3 (<< 3.12)"; }
  dpkg-deb -x "$package" "$work/root"
fi
usr=$work/root/usr
share=$usr/share/motion-transmitter

for tool in motion-sim board-emu motion-monitor; do
  "$usr/bin/$tool" --version | grep -q "^$tool " || { echo "$tool --version"; exit 1; }
done
"$usr/bin/motion-sim" --expect "$share/scenarios/default.expect" >"$work/sim.txt" ||
  { cat "$work/sim.txt"; exit 1; }
"$usr/bin/board-emu" "$share/firmware.elf" --expect "$share/scenarios/default.expect" \
  >"$work/emu.txt" || { cat "$work/emu.txt"; exit 1; }
grep -q "expectations: 12 of 12 held" "$work/emu.txt"
# The page's server module, beside the tools, serves the page.
"$usr/bin/motion-sim" --serve 2>"$work/serve.err" &
served=$!
for _ in $(seq 100); do
  grep -q "serving http" "$work/serve.err" && break
  sleep 0.05
done
url=$(sed -n 's/.*serving \(http[^ ]*\).*/\1/p' "$work/serve.err" | head -n 1)
python3 -c "import sys, urllib.request; sys.exit(0 if b'<title>Motion transmitter</title>' in urllib.request.urlopen(sys.argv[1]).read() else 1)" "$url"
kill -TERM "$served"
wait "$served" || true
printf '\000\001\001\004' >"$work/line.bin"
"$usr/bin/motion-monitor" "$work/line.bin" 2>/dev/null | grep -q "bytes         4"
# The Python package, where Debian's interpreter finds it under the prefix, runs both boards, the
# emulated one on the image installed with it.
[ -z "$python" ] || PYTHONPATH=$usr/lib/python3/dist-packages /usr/bin/python3 - "$usr" <<'EOF'
import sys
from pathlib import Path

import motion_tools as mt

usr = Path(sys.argv[1]).resolve()
share = usr / "share/motion-transmitter"
assert Path(mt.__file__).resolve().is_relative_to(usr), mt.__file__
assert mt.shipped_firmware() == share / "firmware.elf", mt.shipped_firmware()
for run in (mt.sim(), mt.board()):
    verdict = run.check_file(share / "scenarios/default.expect")
    assert verdict, verdict.text
EOF
echo "$form: the installed tools run"
