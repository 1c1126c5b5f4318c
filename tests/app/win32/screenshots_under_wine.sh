#!/usr/bin/env bash
# Photographs the three native windows under Wine, in a virtual desktop on an
# Xvfb display of its own, so that Wine draws the window frames as Windows
# does: the main window, the port-number dialog, and the progress window
# while a job waits for the device.
#   screenshots_under_wine.sh VORTABOOT.EXE WINDOW_PROBE.EXE WINE-PREFIX OUTPUT-FOLDER
set -euo pipefail
program_exe=$1 probe_exe=$2 output=$4
export WINEPREFIX=$3 WINEDEBUG=-all
readonly caption="BootLoader for ARM Vorta (TZ) (Версия 04.12.24)"
source "$(dirname "$0")/../../../scripts/wine.sh"

tmp=$(mktemp -d)
xvfb_pid= program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 number <&"$display_fd" || { echo "Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$number"

wine_use_prefix "$WINEPREFIX"
# Every program of the prefix in one virtual desktop, where Wine draws the
# frames; the caption buttons' symbols come from Wine's own Marlett font.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1000x600 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM3 /d /dev/null /f >/dev/null 2>&1
cp -f /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wineserver -w

probe() { timeout 30 wine "$probe_exe" "$@"; }
shot() {  # CAPTION NAME
  probe shot "$1" "$(winepath -w "$output/windows-$2.png")"
  echo "$output/windows-$2.png"
}

cp "$program_exe" "$tmp/vortaboot.exe"
(cd "$tmp" && exec wine ./vortaboot.exe >/dev/null 2>&1) &
program_pid=$!

shot "$caption" main-window

probe click "$caption" bRS232
shot "Выбор номера порта" port-dialog
probe click "Выбор номера порта" CancelBtn

# COM3 stands for /dev/null: the job waits for a device that never answers.
probe click "$caption" bGetParams
sleep 1
shot "Progress..." progress-window
probe click "Progress..." BitBtn1

sleep 1
probe close "$caption"
wait "$program_pid" || true
program_pid=
