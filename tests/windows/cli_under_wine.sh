#!/usr/bin/env bash
# vortaboot-cli.exe under Wine against the Linux vortaboot-sim: the simulator
# plays the device on a pseudo-terminal, and COM5 of a Wine prefix of this
# test's own stands for that terminal. Every job, as a user runs it.
#   cli_under_wine.sh CLI.EXE LINUX-CLI LINUX-SIM WORK-FOLDER
set -uo pipefail
cli_exe=$1 linux_cli=$2 sim=$3 work=$4
export WINEPREFIX="$work/wine" WINEDEBUG=-all
readonly com=5

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_status() {  # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit status $2, expected $1"
}
expect_in() {  # text file what
  grep -qF -- "$1" "$2" || { fail "$3: no \"$1\" in:"; sed 's/^/    /' "$2" >&2; }
}

tmp=$(mktemp -d)
source "$(dirname "$0")/wine_simulator.sh"
source "$(dirname "$0")/../../scripts/wine.sh"
second_sim_pid=
stop_second_sim() {
  [ -n "$second_sim_pid" ] || return 0
  kill -TERM "$second_sim_pid" 2>/dev/null
  wait "$second_sim_pid" 2>/dev/null
  second_sim_pid=
}
cleanup() {
  stop_sim
  stop_second_sim
  wineserver -k 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

name_port() { wine_name_ports "COM$com=$1"; }

# A second device on COM6, for jobs on several ports at once.
start_second_sim() {
  VORTABOOT_PORTS="$tmp/ports" "$sim" --com 6 --settings "$tmp/settings6.bin" --program "$tmp/program6.bin" \
    "$@" >"$tmp/sim6.out" 2>"$tmp/sim6.err" &
  second_sim_pid=$!
  local terminal= i
  for i in $(seq 50); do
    terminal=$(sed -n "s/^vortaboot-sim: COM6 -> //p" "$tmp/sim6.out")
    [ -n "$terminal" ] && break
    sleep 0.1
  done
  [ -n "$terminal" ] || { fail "the second simulator did not start: $(cat "$tmp/sim6.err")"; return 1; }
  wine_name_ports "COM6=$terminal"
}

# Runs the Windows program; its output, with the Windows line ends made
# plain, in $tmp/NAME.out and .err.
cli() {  # NAME ARGUMENTS...
  local name=$1 status; shift
  timeout 120 wine "$cli_exe" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
  status=$?
  sed -i 's/\r$//' "$tmp/$name.out" "$tmp/$name.err"
  return $status
}

mkdir -p "$tmp/ports" "$tmp/Папка настроек"
wine_use_prefix "$WINEPREFIX" || { echo "FAIL: no Wine prefix" >&2; exit 1; }
rm -f "$WINEPREFIX"/dosdevices/com*
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/vortaboot  # a journal of an earlier run

# ports, and the three jobs with Cyrillic names and spaces in every path.
start_sim --answer-after 3 || exit 1
cli ports ports; expect_status 0 $? "ports"
expect_in "COM$com" "$tmp/ports.out" "ports"
# Wine's SetupAPI knows no serial hardware: the port is listed all the same,
# and an adapter asked for by its serial number is refused before anything starts.
cli ports_json ports --json; expect_status 0 $? "ports --json"
expect_in "\"com\":$com" "$tmp/ports_json.out" "ports --json"
cli by_serial read-settings --port usb:A10KXYZ1 --wait 2; expect_status 2 $? "--port usb:"
expect_in "usb:A10KXYZ1: такого адаптера нет" "$tmp/by_serial.err" "--port usb:"

cli read read-settings --port "$com" --dir "$tmp/Папка настроек" --wait 20
expect_status 0 $? "read-settings"
expect_in "Переподключите питание МК" "$tmp/read.err" "read-settings"
saved=$(ls "$tmp/Папка настроек")
[ "$(ls "$tmp/Папка настроек" | wc -l)" = 1 ] || fail "read-settings: expected one settings file, found: $saved"
# The message names the file in full, as Wine shows the folder: on drive Z:.
saved_in_full="Z:$(printf '%s' "$tmp/Папка настроек/$saved" | tr '/' '\\')"
[ "$(cat "$tmp/read.out")" = "Настройки сохранены в файл $saved_in_full" ] || fail "read-settings said: $(cat "$tmp/read.out")"
[ "$(stat -c %s "$tmp/Папка настроек/$saved")" = 4066 ] || fail "the settings file is not 4066 bytes"

cli write write-settings "$tmp/Папка настроек/$saved" --port "$com" --wait 20
expect_status 0 $? "write-settings"
[ "$(cat "$tmp/write.out")" = "Настройки записаны в МК" ] || fail "write-settings said: $(cat "$tmp/write.out")"

rom="$tmp/Прошивка 2 стр.rom"
"$sim" --make-rom "$rom" --pages 2 >/dev/null
cli load load-firmware "$rom" --port "$com" --wait 20 --trace
expect_status 0 $? "load-firmware"
[ "$(cat "$tmp/load.out")" = "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера." ] ||
  fail "load-firmware said: $(cat "$tmp/load.out")"
expect_in "-> 06 F4 01 00 01 04" "$tmp/load.err" "--trace shows the Identify request"
stop_sim
cmp -s -n 2048 "$rom" <(tail -c +5 "$tmp/program.bin") || fail "page 0 of the device differs from the image"
[ "$(stat -c %s "$tmp/program.bin")" = $((2 * (4 + 2048))) ] || fail "the device holds the wrong number of pages"

# info prints what the Linux build prints.
cli info info "$rom"; expect_status 0 $? "info"
"$linux_cli" info "$rom" >"$tmp/info-linux.out" 2>&1
diff "$tmp/info-linux.out" "$tmp/info.out" >&2 || fail "info differs from the Linux build's"

# upgrade: the three steps in one command, the settings file kept, the
# record printed as JSON on standard output.
start_sim --answer-after 3 --reset-after-load || exit 1
mkdir -p "$tmp/upgrade"
cli upgrade upgrade "$rom" --port "$com" --dir "$tmp/upgrade" --wait 20 --json
expect_status 0 $? "upgrade"
for step in 1 2 3; do expect_in "Шаг $step из 3" "$tmp/upgrade.err" "upgrade"; done
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); assert r["job"] == "upgrade" and len(r["steps"]) == 3 and r["exit_status"] == 0' \
  "$tmp/upgrade.out" || fail "upgrade --json printed: $(cat "$tmp/upgrade.out")"
[ "$(ls "$tmp/upgrade" | wc -l)" = 1 ] || fail "upgrade kept no single settings file: $(ls "$tmp/upgrade")"
stop_sim

# The same job on two ports at once, each in a worker process.
start_second_sim --answer-after 3 || exit 1
start_sim --answer-after 3 || exit 1
mkdir -p "$tmp/both"
cli both read-settings --port "$com,6" --dir "$tmp/both" --wait 20
expect_status 0 $? "read-settings on two ports"
expect_in "[COM$com]" "$tmp/both.err" "lines from the worker on COM$com"
expect_in "[COM6]" "$tmp/both.err" "lines from the worker on COM6"
for port in "COM$com" COM6; do
  grep -q "^$port .*успех" "$tmp/both.out" || fail "no success for $port in the summary: $(cat "$tmp/both.out")"
  [ "$(ls "$tmp/both/settings-$port" 2>/dev/null | wc -l)" = 1 ] || fail "no settings file from $port"
done

# A file whose name starts with "-", after "--", reaches both workers as the file.
"$sim" --make-rom "$tmp/-fw.rom" --pages 1 >/dev/null
(cd "$tmp" && cli dash load-firmware --port "$com,6" --wait 20 -- -fw.rom)
expect_status 0 $? "a file named -fw.rom on two ports"
for port in "COM$com" COM6; do
  grep -q "^$port .*успех" "$tmp/dash.out" || fail "-fw.rom: no success for $port: $(cat "$tmp/dash.out" "$tmp/dash.err")"
done
stop_sim
stop_second_sim

# Every job above left one record in the journal under LOCALAPPDATA: the
# read refused for its unknown adapter, then read, write, load, the
# upgrade's three steps, two reads and two loads at once.
journal=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/vortaboot/journal.jsonl 2>/dev/null | head -1)
[ -n "$journal" ] || fail "no journal under LOCALAPPDATA"
python3 - "$journal" <<'PYTHON' || fail "the journal does not hold the records expected"
import json, sys
records = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
jobs = [r["job"] for r in records]
assert jobs == ["read-settings", "read-settings", "write-settings", "load-firmware", "read-settings", "load-firmware",
                "write-settings", "read-settings", "read-settings", "load-firmware", "load-firmware"], jobs
assert records[0]["outcome"] == "error" and records[0]["exit_status"] == 2, records[0]
assert all(r["outcome"] == "completed" for r in records[1:]), records
PYTHON
cli journal journal --last 2 --json; expect_status 0 $? "journal"
python3 -m json.tool "$tmp/journal.out" >/dev/null || fail "journal --json printed: $(cat "$tmp/journal.out")"

# Ctrl+C reaches the parent alone, which passes it on to both workers
# waiting for their devices.
start_second_sim --answer-after 1000000 || exit 1
start_sim --answer-after 1000000 || exit 1
wine "$cli_exe" read-settings --port "$com,6" --dir "$tmp/both" >"$tmp/stop-both.out" 2>"$tmp/stop-both.err" &
cli_pid=$!
for i in $(seq 200); do
  grep -q "\[COM$com\] Переподключите" "$tmp/stop-both.err" && grep -q "\[COM6\] Переподключите" "$tmp/stop-both.err" &&
    break
  sleep 0.1
done
kill -INT "$cli_pid"
for i in $(seq 200); do
  kill -0 "$cli_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$cli_pid" 2>/dev/null; then
  fail "two ports: still running 20 s after Ctrl+C"
  kill -KILL "$cli_pid"
fi
wait "$cli_pid"
expect_status 1 $? "two ports after Ctrl+C"
sed -i 's/\r$//' "$tmp/stop-both.out" "$tmp/stop-both.err"
for port in "COM$com" COM6; do expect_in "[$port] Прервано." "$tmp/stop-both.err" "$port after Ctrl+C"; done
expect_in "ошибка 130: Прервано." "$tmp/stop-both.out" "the summary after Ctrl+C"
stop_sim
stop_second_sim

# --wait runs out against a device that never answers.
start_sim --answer-after 1000000 || exit 1
started=$(date +%s)
cli wait read-settings --port "$com" --dir "$tmp" --wait 1
expect_status 3 $? "--wait 1"
expect_in "Загрузчик не ответил за 1 с." "$tmp/wait.err" "--wait 1"
[ $(($(date +%s) - started)) -lt 8 ] || fail "--wait 1 took $(($(date +%s) - started)) s"
stop_sim

# Ctrl+C between firmware pages: the page being sent is finished, no more follow.
pages=40
"$sim" --make-rom "$rom" --pages "$pages" >/dev/null
rm -f "$tmp/program.bin"
start_sim --pace 19200 || exit 1
wine "$cli_exe" load-firmware "$rom" --port "$com" --wait 20 >"$tmp/stop.out" 2>"$tmp/stop.err" &
cli_pid=$!
for i in $(seq 200); do
  grep -q "Загрузка прошивки... 10%" "$tmp/stop.err" && break
  sleep 0.1
done
expect_in "Загрузка прошивки... 10%" "$tmp/stop.err" "load-firmware progress"
kill -INT "$cli_pid"
wait "$cli_pid"
expect_status 130 $? "load-firmware after Ctrl+C"
expect_in "повторное прерывание" "$tmp/stop.err" "the first Ctrl+C is noted"
expect_in "Прервано." "$tmp/stop.err" "load-firmware after Ctrl+C"
stop_sim
programmed=$(($(stat -c %s "$tmp/program.bin" 2>/dev/null || echo 0) / (4 + 2048)))
[ "$programmed" -ge 4 ] && [ "$programmed" -lt "$pages" ] ||
  fail "after Ctrl+C the device holds $programmed of $pages pages"

# The production station on two ports: each device served once, the one
# left in its boot loader never again; plain lines, as output to a file
# gets; Ctrl+C while both wait for the next device ends it with the totals.
start_second_sim --answer-after 3 || exit 1
start_sim --leave-after-job 30 || exit 1
mkdir -p "$tmp/station"
wine "$cli_exe" station read-settings --port "$com,6" --dir "$tmp/station" --gone 1 \
  >"$tmp/station.out" 2>"$tmp/station.err" &
cli_pid=$!
for i in $(seq 600); do
  grep -q "\[COM$com\] устройство снято" "$tmp/station.out" && grep -q "\[COM6\] готово" "$tmp/station.out" && break
  sleep 0.1
done
sleep 3
kill -INT "$cli_pid"
for i in $(seq 200); do
  kill -0 "$cli_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$cli_pid" 2>/dev/null; then
  fail "station: still running 20 s after Ctrl+C"
  kill -KILL "$cli_pid"
fi
wait "$cli_pid"
expect_status 0 $? "station after Ctrl+C"
sed -i 's/\r$//' "$tmp/station.out" "$tmp/station.err"
for port in "COM$com" COM6; do
  expect_in "[$port] готово" "$tmp/station.out" "station: $port served"
  expect_in "[$port] остановлен" "$tmp/station.out" "station: $port stopped"
  [ "$(ls "$tmp/station/settings-$port" 2>/dev/null | wc -l)" = 1 ] || fail "station: not one settings file from $port"
done
[ "$(grep -c "^\[COM6\] работает" "$tmp/station.out")" = 1 ] ||
  fail "station: the device left in its boot loader was served again: $(cat "$tmp/station.out")"
expect_in "Всего      2        0 " "$tmp/station.out" "station totals"
stop_sim
stop_second_sim

# The cable pulled in the middle of a load: the job ends at once, naming the
# adapter, with no request sent again after the one the cable cut off.
"$sim" --make-rom "$rom" --pages 4 >/dev/null
rm -f "$tmp/program.bin"
cut_off=$((1 + 65 * 2 + 10))  # Identify, two pages of 64 pieces and ProgramPage, ten pieces
start_sim --unplug-after "$cut_off" || exit 1
cli unplug load-firmware "$rom" --port "$com" --wait 20 --trace
expect_status 1 $? "load-firmware, adapter pulled"
expect_in "Адаптер COM$com отключён: связь с устройством потеряна." "$tmp/unplug.err" "load-firmware, adapter pulled"
expect_in "запрограммировано страниц 2 из 4" "$tmp/unplug.err" "load-firmware, adapter pulled"
sent=$(grep -c '^-> ' "$tmp/unplug.err")
[ "$sent" = $((cut_off + 1)) ] || fail "adapter pulled: $sent requests sent, expected $((cut_off + 1)), none after the cut"
stop_sim

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
