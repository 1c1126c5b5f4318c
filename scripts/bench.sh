#!/usr/bin/env bash
# Measures the three jobs against the simulator paced at 19200 baud and
# compares each with the time the wire itself needs. Prints figures; never
# fails the build.
#
#   ./scripts/bench.sh [PAGES]             (default 32 pages = 64 KiB of firmware)
#   ./scripts/bench.sh --windows [PAGES]   vortaboot-cli.exe under Wine instead
#   ./scripts/bench.sh --station           the production station case alone
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wine.sh"
root=$(repo_root)
windows=
station_only=
if [ "${1:-}" = "--windows" ]; then windows=1; shift; fi
if [ "${1:-}" = "--station" ]; then station_only=1; shift; fi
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

# GNU time writes its figures on the last line: a command that failed gets
# "Command exited with non-zero status N" before them.
measure() {  # NAME, then the command line arguments
  local name=$1; shift
  start_sim "$name" "${sim_options[@]}"
  local server_before=0 server_after=0
  [ -z "$windows" ] || server_before=$(wineserver_cpu)
  /usr/bin/time -f '%e %U %S %M' -o "$work/$name.time" "${cli[@]}" "$@" --wait 30 >"$work/$name.out" 2>/dev/null
  [ -z "$windows" ] || server_after=$(wineserver_cpu)
  stop_sim
  read -r wall user sys rss < <(tail -n 1 "$work/$name.time")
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
if [ -z "$station_only" ]; then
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
fi
[ -z "$windows" ] || exit 0

# The production line: COUNT paced devices loaded at once, one worker
# process each. The slowest port against the lone load above, and the CPU of the
# whole program (the parent and its workers) as a share of one core.
many() {
  local count=$1 ports=""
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
  read -r wall user sys rss < <(tail -n 1 "$work/many.time")
  local lone; lone=$(awk '{ print $1 }' "$work/load-firmware.time")
  local slowest; slowest=$(awk '$1 ~ /^COM/ { for (i = 1; i < NF; i++) if ($(i + 1) == "с") t = $i; if (t > m) m = t } END { print m }' "$work/many.out")
  local ok; ok=$(grep -c '^COM.*успех' "$work/many.out" || true)
  echo
  awk -v n="$count" -v ok="$ok" -v w="$wall" -v s="$slowest" -v l="$lone" -v u="$user" -v y="$sys" \
    'BEGIN { printf "%d devices at once: %d succeeded; slowest port %.2f s, lone load %.2f s, ratio %.3f; whole run %.2f s; CPU of the program %.1f %% of one core\n", n, ok, s, l, s / l, w, 100 * (u + y) / w }'
}
if [ -z "$station_only" ]; then
  many 16
  many 32
fi

# The production station: 32 slots, each with a paced device that is
# served, taken off for 3 s and put back, three times. Every device's job
# (its journal record's duration) against a lone load of the same image;
# the CPU of the whole program (station and workers) over the run, and
# while all 32 slots wait for devices that never answer.
station_bench() {
  local count=32 visits=3 station_pages=8 ports=""
  "$bin/sim/vortaboot-sim" --make-rom "$work/station.rom" --pages "$station_pages" >/dev/null
  start_sim station-lone
  "${cli[@]}" load-firmware "$work/station.rom" --port 1 --wait 30 --json >"$work/station-lone.json" 2>/dev/null
  stop_sim
  local lone; lone=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["duration_s"])' \
    "$work/station-lone.json")
  local floor; floor=$(wire_floor "$work/station-lone.log")
  for com in $(seq "$count"); do
    "$bin/sim/vortaboot-sim" --pace 19200 --com "$com" --leave-after-job 3 >"$work/ssim$com.out" 2>&1 &
    sim_pids+=($!)
    ports+="${ports:+,}$com"
  done
  for com in $(seq "$count"); do
    for _ in $(seq 100); do grep -q COM "$work/ssim$com.out" && break; sleep 0.05; done
  done
  local started; started=$(date +%s.%N)
  /usr/bin/time -f '%e %U %S %M' -o "$work/station.time" \
    "$bin/cli/vortaboot-cli" station load-firmware "$work/station.rom" --port "$ports" --json \
    >"$work/station.json" 2>/dev/null &
  local station_pid=$!
  while [ "$(grep -c '"event":"passed"' "$work/station.json" || true)" -lt $((count * visits)) ]; do
    sleep 0.5
    kill -0 "$station_pid" 2>/dev/null || break
  done
  # The first stop: jobs under way finish, no new one starts. SIGTERM, as a
  # script's background job ignores SIGINT, and /usr/bin/time ignores it too.
  kill -TERM $(cat "/proc/$station_pid/task/$station_pid/children") 2>/dev/null || true
  wait "$station_pid" 2>/dev/null || true
  for pid in "${sim_pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
  sim_pids=()
  read -r wall user sys rss < <(tail -n 1 "$work/station.time")
  echo
  python3 -c '
import json, sys
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event["event"] == "failed":
        print("  failed:", event.get("slot"), event["record"].get("message", "").replace("\n", " "), file=sys.stderr)
    if event["event"] in ("passed", "failed"):
        print(event["event"], event["record"]["duration_s"], event["seconds"])' "$work/station.json" |
    awk -v n="$count" -v l="$lone" -v f="$floor" -v w="$wall" -v u="$user" -v y="$sys" '
      { served++; if ($1 == "passed") ok++; if ($2 > worst) worst = $2; job += $2; whole += $3 }
      END {
        printf "Station, %d slots x %d devices: %d served, %d passed; job (journal) mean %.2f s, worst %.2f s, lone %.2f s, worst ratio %.3f\n", n, served / n, served, ok, job / served, worst, l, worst / l
        printf "  device time in the station (worker start to end) mean %.2f s; whole run %.1f s; CPU of the program %.1f %% of one core\n", whole / served, w, 100 * (u + y) / w
        printf "  devices per hour per slot while serving back to back: %.0f; the wire'"'"'s limit (%.2f s a load): %.0f\n", 3600 / (whole / served), f, 3600 / f
      }'
  station_idle "$count"
}

# CPU of the station while every slot polls for a device that never comes.
station_idle() {
  local count=$1 ports="" seconds=20
  for com in $(seq "$count"); do
    "$bin/sim/vortaboot-sim" --pace 19200 --com "$com" --answer-after 1000000000 >"$work/isim$com.out" 2>&1 &
    sim_pids+=($!)
    ports+="${ports:+,}$com"
  done
  for com in $(seq "$count"); do
    for _ in $(seq 100); do grep -q COM "$work/isim$com.out" && break; sleep 0.05; done
  done
  "$bin/cli/vortaboot-cli" station load-firmware "$work/station.rom" --port "$ports" >/dev/null 2>&1 &
  local station_pid=$!
  sleep 3  # past starting up
  local before; before=$(awk '{ print $14 + $15 }' "/proc/$station_pid/stat")
  sleep "$seconds"
  local after; after=$(awk '{ print $14 + $15 }' "/proc/$station_pid/stat")
  kill -TERM "$station_pid"
  wait "$station_pid" 2>/dev/null || true
  for pid in "${sim_pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
  sim_pids=()
  awk -v b="$before" -v a="$after" -v s="$seconds" -v hz="$(getconf CLK_TCK)" -v n="$count" \
    'BEGIN { printf "  all %d slots waiting: CPU of the program %.2f %% of one core over %d s\n", n, 100 * (a - b) / hz / s, s }'
}
station_bench
[ -z "$station_only" ] || exit 0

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

# The window left alone: how often the system wakes it and what it costs.
# Each wake-up is a switch into one of its threads.
window_idle() {
  start_sim window-idle
  XDG_RUNTIME_DIR=$work HOME=$work QT_QPA_PLATFORM=offscreen "$bin/app/vortaboot" 2>/dev/null &
  local pid=$!
  sleep 3
  local switches_before ticks_before switches_after ticks_after
  switches_before=$(cat /proc/$pid/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }')
  ticks_before=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
  sleep 10
  switches_after=$(cat /proc/$pid/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }')
  ticks_after=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  stop_sim
  awk -v s=$((switches_after - switches_before)) -v t=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "Window idle for 10 s: %d wake-ups, CPU %.2f %% of one core\n", s, 100 * t / hz / 10 }'
}
window_idle

# The window running step 1 against the paced device, its boxes answered at
# once: the processor time of the whole program while the job runs.
window_job() {
  start_sim window-job
  mkdir -p "$work/window-job"
  XDG_RUNTIME_DIR=$work HOME=$work QT_QPA_PLATFORM=offscreen \
    timeout 120 "$root/build/bench/vortaboot-window-job-bench" "$work/window-job" 2>/dev/null
  stop_sim
}
window_job | awk '/job_wall_s/ { w = $2 } /job_cpu_percent/ { printf "Window, step 1: %.2f s, CPU %.2f %% of one core\n", w, $2 }'
