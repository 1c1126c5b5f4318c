# Sourced by the window tests under Wine: an Xvfb display of the test's own,
# a Wine prefix in the work folder, the program started from a folder with a
# Cyrillic name, and the probe that looks at its windows from outside.
# Needs program_exe, probe_exe and work set.
export WINEPREFIX="$work/wine" WINEDEBUG=-all
readonly caption="BootLoader for ARM Vorta (TZ) (Версия 04.12.24)"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

tmp=$(mktemp -d)
folder="$tmp/Программа Vorta"
mkdir -p "$folder"
cp "$program_exe" "$folder/vortaboot.exe"
xvfb_pid= program_pid=
source "$(dirname "${BASH_SOURCE[0]}")/../../windows/wine_simulator.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine.sh"
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  stop_sim
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display number Xvfb finds free itself, then the prefix; a Wine server
# started without this display would show no windows.
start_display_and_prefix() {
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number=
  read -r -t 10 number <&"$display_fd" || { echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$number"
  wine_use_prefix "$work/wine" || { echo "FAIL: no Wine prefix" >&2; exit 1; }
  wine_restart_server
}

# The screen's resolution in pixels per inch, as Windows' scaling sets it
# (96 is 100 %, 144 is 150 %).
set_dpi() {  # DPI
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine_restart_server
}

probe() { timeout 30 wine "$probe_exe" "$@" | sed 's/\r$//'; }

start_program() {
  (cd "$folder" && exec wine ./vortaboot.exe >"$tmp/program.out" 2>&1) &
  program_pid=$!
}

# Waits for the program to end by itself; false when it is still running.
ended_within() {  # SECONDS
  local i
  for i in $(seq $(($1 * 10))); do
    kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid"; program_pid=; return 0; }
    sleep 0.1
  done
  return 1
}

ini_value() {  # SECTION KEY
  sed 's/\r$//' "$folder/vortaboot.ini" | awk -v section="[$1]" -v key="$2" \
    '$0 == section { inside = 1; next } /^\[/ { inside = 0 } inside && index($0, key "=") == 1 { print substr($0, length(key) + 2) }'
}
