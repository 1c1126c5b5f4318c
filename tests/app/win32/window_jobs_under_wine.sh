#!/usr/bin/env bash
# The three job buttons of vortaboot.exe under Wine against the Linux
# vortaboot-sim, whose pseudo-terminal is COM5 of the test's prefix; the
# probe answers the message boxes and the file dialogs as a user would.
# Also: the buttons are disabled and closing is refused while a job runs,
# and the progress window's cancel button stops a job that waits.
#   window_jobs_under_wine.sh VORTABOOT.EXE WINDOW_PROBE.EXE LINUX-SIM WORK-FOLDER
set -uo pipefail
program_exe=$1 probe_exe=$2 sim=$3 work=$4
source "$(dirname "$0")/wine_window_rig.sh"
readonly com=5

name_port() { wine_name_ports "COM$com=$1"; }

buttons_state() { probe list "$caption" | awk -F'|' '$1 ~ /^b/ { print $1 "|" $6 }' | tr '\n' ' '; }
# The buttons reach the state within ten seconds; false when they do not.
buttons_become() {  # STATE
  local i
  for i in $(seq 50); do
    [ "$(buttons_state)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
readonly all_enabled="bRS232|visible bGetParams|visible bLoadProg|visible bSetParams|visible "
readonly all_disabled="bRS232|visible,disabled bGetParams|visible,disabled bLoadProg|visible,disabled bSetParams|visible,disabled "

mkdir -p "$tmp/ports"
start_display_and_prefix
# Every attempt at the first ReadBlock is answered "busy": the first read
# fails once the device has answered, the later ones go through.
start_sim --answer-after 3 --fault busy@code=5:1 --fault busy@code=5:2 --fault busy@code=5:3 || exit 1
printf '[RS232]\r\nPort=%d\r\n' "$com" >"$folder/vortaboot.ini"
start_program
probe list "$caption" >/dev/null || { fail "the window did not open"; finish; }

# An error the job lets out goes to the default display, captioned with the
# program's title, and leaves no settings file behind.
probe click "$caption" bGetParams
box=$(timeout 60 wine "$probe_exe" answer vortaboot | sed 's/\r$//')
[ "$box" = "Устройство занято. Возможно, оно находится в режиме местного управления." ] ||
  fail "the default display said '$box'"
buttons_become "$all_enabled" || fail "buttons after the failed job: $(buttons_state)"
left=$(cd "$folder" && ls -A | grep -vx -e vortaboot.exe -e vortaboot.ini)
[ -z "$left" ] || fail "the failed job left files: $left"

# Both reads below fall in one minute.
seconds=$((10#$(date +%S)))
[ "$seconds" -le 30 ] || sleep $((61 - seconds))

# Step 1: the settings file lands beside the program, and the box names it
# in full. While the box is up the job still runs: buttons disabled, closing
# refused.
probe click "$caption" bGetParams
box=$(timeout 60 wine "$probe_exe" answer Information --hold | sed 's/\r$//')
saved=$(cd "$folder" && ls -- *.pset 2>/dev/null)
[ "$box" = "Настройки сохранены в файл $(winepath -w "$folder/$saved")" ] || fail "step 1 said '$box'; files: $saved"
[ -n "$saved" ] && [ "$(stat -c %s "$folder/$saved")" = 4066 ] || fail "step 1 left no settings file of 4066 bytes"
[ "$(buttons_state)" = "$all_disabled" ] || fail "buttons during a job: $(buttons_state)"
probe close "$caption"
probe answer Information >/dev/null  # lets the held box go
buttons_become "$all_enabled" || fail "buttons after the job: $(buttons_state)"
kill -0 "$program_pid" 2>/dev/null || fail "the window closed while a job ran"

# A second read in the same minute keeps the first file and takes the next name.
probe click "$caption" bGetParams
box=$(timeout 60 wine "$probe_exe" answer Information | sed 's/\r$//')
second="${saved%.pset}_2.pset"
[ "$box" = "Настройки сохранены в файл $(winepath -w "$folder/$second")" ] || fail "the second read said '$box'"
[ "$(cd "$folder" && ls -- *.pset | wc -l)" = 2 ] && [ -f "$folder/$second" ] ||
  fail "after two reads the folder holds: $(cd "$folder" && ls -- *.pset | tr '\n' ' ')"
cmp -s "$folder/$saved" "$folder/$second" || fail "the two reads of one device differ"
buttons_become "$all_enabled" || fail "buttons after the second read: $(buttons_state)"

# Step 2: the firmware image chosen in the open dialog is programmed.
rom="$tmp/Прошивка 2 стр.rom"
"$sim" --make-rom "$rom" --pages 2 >/dev/null
probe click "$caption" bLoadProg
probe choose "$(winepath -w "$rom")" || fail "no firmware dialog"
box=$(timeout 60 wine "$probe_exe" answer Information | sed 's/\r$//')
[ "$box" = "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера." ] ||
  fail "step 2 said '$box'"

# Step 3: the settings file chosen after the device answered is written back.
probe click "$caption" bSetParams
probe choose "$(winepath -w "$folder/$saved")" || fail "no settings dialog"
box=$(timeout 60 wine "$probe_exe" answer Information | sed 's/\r$//')
[ "$box" = "Настройки записаны в МК" ] || fail "step 3 said '$box'"

# Cancel, and Esc, while waiting for a device that never answers: the job
# ends without a word, and the buttons come back.
probe close "$caption"
ended_within 20 || fail "the window did not close after the jobs"
stop_sim
cmp -s -n 2048 "$rom" <(tail -c +5 "$tmp/program.bin") || fail "page 0 of the device differs from the image"
start_sim --answer-after 1000000 || finish
start_program
probe click "$caption" bGetParams
probe list "Progress..." | grep -q '^ProgressLabel|.*|Переподключите питание МК|visible$' ||
  fail "no progress window asking to power-cycle the device"
probe click "Progress..." BitBtn1
buttons_become "$all_enabled" || fail "cancel did not end the job: $(buttons_state)"
probe click "$caption" bSetParams
probe list "Progress..." >/dev/null || fail "no progress window for step 3"
probe escape "Progress..."
buttons_become "$all_enabled" || fail "Esc did not end the job: $(buttons_state)"
probe close "$caption"
ended_within 20 || fail "the window did not close after the cancelled job"
[ "$(ini_value RS232 Port)" = "$com" ] || fail "Port is '$(ini_value RS232 Port)', expected $com"
stop_sim
finish
