#!/usr/bin/env bash
# vortaboot.exe under Wine on an Xvfb display of this test's own, worked from
# outside by window_probe.exe: start-up, the controls as the system reports
# them, a second copy, the configuration written at close, and the port
# dialog, and the layout at 150 %. COM3 and COM5 of the test's prefix stand for null-device nodes in the
# test's own folder (made with mknod, so the test is skipped where that is not allowed); Wine adds the
# machine's own serial ports, if any, under other numbers.
#   window_under_wine.sh VORTABOOT.EXE WINDOW_PROBE.EXE WORK-FOLDER
set -uo pipefail
program_exe=$1 probe_exe=$2 work=$3
source "$(dirname "$0")/wine_window_rig.sh"

mknod "$tmp/null3" c 1 3 && mknod "$tmp/null5" c 1 3 || { echo "SKIP: no device node can be made here" >&2; exit 77; }
start_display_and_prefix
wine_name_ports COM3="$tmp/null3" COM5="$tmp/null5"
set_dpi 96

# The window's controls, one per line: name|class|parent|left,top,width,height|text|state,
# as the windows' description has them (its values are pinned in the Linux suite).
expected_main_window="window|$caption|810,249|sysmenu,minimize,
$(probe describe "$caption")"

# 1. The window opens, and the configuration file is made beside the program.
start_program
listing=$(probe list "$caption")
[ "$listing" = "$expected_main_window" ] || { fail "the main window differs:"; diff <(echo "$expected_main_window") <(echo "$listing") >&2; }
[ "$(od -An -c "$folder/vortaboot.ini" | tr -s ' ')" = " \r \n" ] || fail "start-up did not create the configuration as one space and a line break"

# 2. A second copy tells the user and ends, leaving the configuration alone.
before=$(md5sum <"$folder/vortaboot.ini")
(cd "$folder" && timeout 60 wine ./vortaboot.exe >/dev/null 2>&1) &
second_pid=$!
[ "$(probe answer Information)" = "Программа уже запущена." ] || fail "the second copy said nothing"
wait "$second_pid" || fail "the second copy ended with status $?"
[ "$(md5sum <"$folder/vortaboot.ini")" = "$before" ] || fail "the second copy touched the configuration"

# 3. Closing writes the lowest port, Auto off and the placement, section by section.
probe close "$caption" >/dev/null
ended_within 20 || fail "the window did not close"
port=$(ini_value RS232 Port)
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 3 ] || fail "Port is '$port', expected the lowest port"
[ "$(ini_value Common Auto)" = 0 ] || fail "Auto is '$(ini_value Common Auto)', expected 0"
[ "$(ini_value MainWindow State)" = 0 ] || fail "State is '$(ini_value MainWindow State)', expected 0"
for key in Left Top Width Height; do
  [[ "$(ini_value MainWindow $key)" =~ ^[0-9]+$ ]] || fail "MainWindow $key is '$(ini_value MainWindow $key)'"
done
[ "$(sed 's/\r$//' "$folder/vortaboot.ini" | grep '^\[')" = "$(printf '[RS232]\n[Common]\n[MainWindow]')" ] ||
  fail "the sections are not RS232, Common, MainWindow: $(cat "$folder/vortaboot.ini")"

# 4. The configured COM3 is taken; the port dialog shows it chosen, and OK
#    on COM5 makes COM5 the port the configuration gets at the close.
printf '[RS232]\r\nPort=3\r\n' >"$folder/vortaboot.ini"
start_program
probe list "$caption" >/dev/null || fail "the window did not open with two ports"
probe click "$caption" bRS232 >/dev/null
dialog=$(probe list "Выбор номера порта")
expected_dialog="window|Выбор номера порта|337,85|sysmenu,
$(probe describe "Выбор номера порта" | sed 's/^\(PCB|.*|\)|visible$/\1[COM3],COM5|visible/')"
# The list's height is the system's for its font; other ports may come before COM3.
[ "$(echo "$dialog" | sed 's/|224,8,105,[0-9]*|[^|]*\[COM3\]/|224,8,105,21|[COM3]/')" = "$expected_dialog" ] ||
  { fail "the port dialog differs:"; diff <(echo "$expected_dialog") <(echo "$dialog") >&2; }
probe select "Выбор номера порта" PCB COM5 || fail "COM5 is not in the list"
probe click "Выбор номера порта" OKBtn >/dev/null
sleep 1
probe close "$caption" >/dev/null
ended_within 20 || fail "the window did not close after the port dialog"
[ "$(ini_value RS232 Port)" = 5 ] || fail "Port is '$(ini_value RS232 Port)' after choosing COM5, expected 5"

# 5. At 150 % every control keeps its place in the 96-dpi layout, scaled
#    (the probe reports rectangles back at 96 dpi).
set_dpi 144
start_program
listing=$(probe list "$caption")
[ "$listing" = "$expected_main_window" ] || { fail "the main window at 150 % differs:"; diff <(echo "$expected_main_window") <(echo "$listing") >&2; }
probe close "$caption" >/dev/null
ended_within 20 || fail "the window did not close at 150 %"
finish
