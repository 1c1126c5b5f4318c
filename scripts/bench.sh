#!/usr/bin/env bash
# Measures the three jobs against the simulator paced at 19200 baud and
# compares each with the time the wire itself needs. Prints figures; never
# fails the build.
#
#   ./scripts/bench.sh [PAGES]             (default 32 pages = 64 KiB of firmware)
#   ./scripts/bench.sh --windows [PAGES]   vortaboot-cli.exe under Wine instead
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wine.sh"
root=$(repo_root)
windows=
if [ "${1:-}" = "--windows" ]; then windows=1; shift; fi
pages=${1:-32}
install_missing_packages
install_missing_packages "$root/scripts/packages-bench.txt"
configure_and_build "$root/build" >/dev/null

bin=$root/build/src
work=$(mktemp -d)
sim_pid=
sim_pids=()
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [ -n "$windows" ] && wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export VORTABOOT_PORTS=$work/ports
mkdir -p "$VORTABOOT_PORTS" "$work/out"

start_sim() {  # NAME, then more simulator options
  local name=$1; shift
  "$bin/sim/vortaboot-sim" --pace 19200 --log "$work/$name.log" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -q COM "$work/sim.out" && break; sleep 0.05; done
  grep -q COM "$work/sim.out" || { echo "the simulator did not start" >&2; exit 1; }
  [ -z "$windows" ] || wine_port_to "$(sed -n 's/^vortaboot-sim: COM1 -> //p' "$work/sim.out")"
}

# The Windows program under Wine, in a prefix of the bench's own whose COM1
# is the simulator's terminal. Wine makes its COM devices from the prefix's
# Ports key when its server starts; the server then stays up, as on Windows.
if [ -n "$windows" ]; then
  install_missing_packages "$root/scripts/packages-windows.txt"
  "$root/scripts/build-windows.sh" >/dev/null
  wine_use_prefix "$work/wine"
fi
wine_port_to() {
  wine_name_ports "COM1=$1"
  # The first program of a fresh server starts Wine's system services, which
  # on Windows run all along: not the program's time.
  wine "$root/build-windows/src/cli/vortaboot-cli.exe" --version >/dev/null 2>&1
}
# CPU time of the prefix's Wine server so far, in seconds: it does part of
# the program's work. The server's folder is named after the prefix's device
# and inode, in hexadecimal.
wineserver_cpu() {
  local folder pid
  folder=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for pid in $(pgrep -x wineserver); do
    [ "$(basename "$(readlink "/proc/$pid/cwd")")" = "$folder" ] || continue
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$pid/stat"
    return
  done
  echo 0
}
cli=("$bin/cli/vortaboot-cli")
[ -z "$windows" ] || cli=(wine "$root/build-windows/src/cli/vortaboot-cli.exe")

stop_sim() { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=; }

# Seconds the line needs for one job, from the simulator's log: each request
# crosses the half-duplex wire once, as the echo the line returns, then the
# reply; 11 bits a byte at 19200 bit/s, plus the 2 ms pause before each
# transaction.
wire_floor() {
  awk '$2 == "echo" || $2 == "tx" { bytes += NF - 2 }
       $2 == "rx" { requests++ }
       END { printf "%.3f", bytes * 11 / 19200 + requests * 0.002 }' "$1"
}

measure() {  # NAME, then the command line arguments
  local name=$1; shift
  start_sim "$name" "${sim_options[@]}"
  local server_before=0 server_after=0
  [ -z "$windows" ] || server_before=$(wineserver_cpu)
  /usr/bin/time -f '%e %U %S %M' -o "$work/$name.time" "${cli[@]}" "$@" --wait 30 >"$work/$name.out" 2>/dev/null
  [ -z "$windows" ] || server_after=$(wineserver_cpu)
  stop_sim
  read -r wall user sys rss <"$work/$name.time"
  sys=$(awk -v s="$sys" -v a="$server_before" -v b="$server_after" 'BEGIN { print s + b - a }')
  local floor; floor=$(wire_floor "$work/$name.log")
  awk -v n="$name" -v w="$wall" -v f="$floor" -v u="$user" -v s="$sys" -v r="$rss" \
    'BEGIN { printf "| %-15s | %7.2f | %7.2f | %6.3f | %5.2f %% | %6d |\n", n, w, f, w / f, 100 * (u + s) / w, r }'
}

sim_options=()
"$bin/sim/vortaboot-sim" --make-rom "$work/bench.rom" --pages "$pages" >/dev/null
setting="$(nproc) cores, $(uname -sr)"
[ -z "$windows" ] || setting="$setting; vortaboot-cli.exe under $(wine --version), CPU includes the Wine server"
echo "Against vortaboot-sim --pace 19200; $setting."
echo
echo "| job             | wall, s | wire, s | ratio  | CPU     | peak RSS, KiB |"
echo "|-----------------|---------|---------|--------|---------|---------------|"
measure read-settings read-settings --dir "$work/out"
measure write-settings write-settings "$(ls "$work"/out/*.pset)"
measure load-firmware load-firmware "$work/bench.rom"

# A USB adapter holds the bytes it receives until its buffer fills or its
# latency timer runs out: 16 pages through an untuned FTDI (16 ms) and
# through one at 1 ms, as the low-latency request leaves it on Linux.
"$bin/sim/vortaboot-sim" --make-rom "$work/adapter.rom" --pages 16 >/dev/null
for latency in 16 1; do
  sim_options=(--adapter-latency "$latency")
  measure "adapter-${latency}ms" load-firmware "$work/adapter.rom"
done
sim_options=()
[ -z "$windows" ] || exit 0

# The production line: 16 paced devices loaded at once, one worker process
# each. The slowest port against the lone load above, and the CPU of the
# whole program (the parent and its workers) as a share of one core.
many() {
  local count=16 ports=""
  for com in $(seq "$count"); do
    "$bin/sim/vortaboot-sim" --pace 19200 --com "$com" >"$work/sim$com.out" 2>&1 &
    sim_pids+=($!)
    ports+="${ports:+,}$com"
  done
  for com in $(seq "$count"); do
    for _ in $(seq 100); do grep -q COM "$work/sim$com.out" && break; sleep 0.05; done
  done
  /usr/bin/time -f '%e %U %S %M' -o "$work/many.time" \
    "$bin/cli/vortaboot-cli" load-firmware "$work/bench.rom" --port "$ports" --wait 30 >"$work/many.out" 2>/dev/null
  for pid in "${sim_pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
  sim_pids=()
  read -r wall user sys rss <"$work/many.time"
  local lone; lone=$(awk '{ print $1 }' "$work/load-firmware.time")
  local slowest; slowest=$(awk '$1 ~ /^COM/ { for (i = 1; i < NF; i++) if ($(i + 1) == "с") t = $i; if (t > m) m = t } END { print m }' "$work/many.out")
  local ok; ok=$(grep -c '^COM.*успех' "$work/many.out" || true)
  echo
  awk -v n="$count" -v ok="$ok" -v w="$wall" -v s="$slowest" -v l="$lone" -v u="$user" -v y="$sys" \
    'BEGIN { printf "%d devices at once: %d succeeded; slowest port %.2f s, lone load %.2f s, ratio %.3f; whole run %.2f s; CPU of the program %.1f %% of one core\n", n, ok, s, l, s / l, w, 100 * (u + y) / w }'
}
many

# The window, offscreen, with the simulated device on COM1 (without a port
# it would stop at the "no free port" box): from launch to shown, and its
# memory when idle.
window() {
  start_sim window
  local launched; launched=$(date +%s%N)
  XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
    timeout 30 "$root/build/bench/vortaboot-window-bench" "$launched" 2>/dev/null
  stop_sim
}
chmod 700 "$work"
echo
window | awk '/shown_ms/ { printf "Window: shown %.0f ms after launch", $2 }
              /peak_rss_kib/ { printf "; peak RSS when idle %d KiB\n", $2 }'
