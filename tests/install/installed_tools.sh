#!/bin/sh
# Installs the build's tools (prefix: cmake --install; deb: the package CPack makes, unpacked
# with dpkg-deb -x) into a scratch folder and runs each from there: their versions, a run of
# each firmware runner against the shipped expectations, the page served and fetched, and the
# monitor on bytes kept in a file. Exits non-zero at the first thing that is not so.
#   sh installed_tools.sh prefix|deb BUILD_DIR
set -eu
form=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$form" = prefix ]; then
  cmake --install "$build" --prefix "$work/root/usr" >/dev/null
else
  (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
  package=$(ls "$work"/package/*.deb)
  dpkg-deb -I "$package" | grep -q "Depends: .*libelf1" || { echo "no dependency on libelf1"; exit 1; }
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
echo "$form: the installed tools run"
