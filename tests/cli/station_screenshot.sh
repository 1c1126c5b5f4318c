#!/usr/bin/env bash
# The station's table as a terminal shows it, mid-run: four paced simulated
# devices (COM2's refuses the firmware for low power, COM3's never answers)
# and a COM5 whose adapter is missing.
#   station_screenshot.sh BUILD_DIR OUT.png [SECONDS_BEFORE_THE_SHOT]
set -euo pipefail
build=$1
out=$2
wait_s=${3:-10}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export VORTABOOT_PORTS=$work/ports XDG_STATE_HOME=$work/state LANG=C.UTF-8
mkdir -p "$VORTABOOT_PORTS"
sim=$build/src/sim/vortaboot-sim
cli=$build/src/cli/vortaboot-cli
"$sim" --make-rom "$work/fw-2.1.rom" --pages 12 >/dev/null
simulate() { "$sim" --pace 19200 "$@" >/dev/null 2>&1 & pids+=($!); }
simulate --com 1
simulate --com 2 --program-status 1,0
simulate --com 3 --answer-after 1000000
simulate --com 4
ln -s /dev/ttyUSB4 "$VORTABOOT_PORTS/com5"  # an adapter pulled out: nothing is there
for n in 1 2 3 4; do
  for _ in $(seq 100); do [ -L "$VORTABOOT_PORTS/com$n" ] && break; sleep 0.05; done
done
display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1280x400x24 >/dev/null 2>&1 & pids+=($!)
sleep 1
command="vortaboot-cli station load-firmware fw-2.1.rom --port 1,2,3,4,5"
DISPLAY=$display xterm -u8 -fa 'DejaVu Sans Mono' -fs 10 -geometry 132x9+0+0 -bg white -fg black \
  -e bash -c 'cd "$1" && echo "\$ $2" && exec "$3" station load-firmware fw-2.1.rom --port 1,2,3,4,5' \
  - "$work" "$command" "$cli" & pids+=($!)
sleep "$wait_s"
DISPLAY=$display xwd -root -silent >"$work/screen.xwd"
convert "$work/screen.xwd" -crop 1062x140+0+0 +repage "$out"
echo "$out"
