#!/usr/bin/env bash
# A Windows program of ours must run with no DLL beside it: it may import
# only DLLs that every Windows system has.
#   system_dlls_only.sh OBJDUMP PROGRAM.EXE...
set -uo pipefail
objdump=$1; shift
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
  oleaut32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll winmm.dll ws2_32.dll "
# One space between names, so a name at the end of a line matches too.
system_dlls=" $(echo $system_dlls) "
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "FAIL: $program: no imports found" >&2; status=1; }
  for dll in $dlls; do
    lower=$(echo "$dll" | tr '[:upper:]' '[:lower:]')
    case "$system_dlls" in
      *" $lower "*) ;;
      *) echo "FAIL: $program needs $dll, which Windows does not provide" >&2; status=1 ;;
    esac
  done
  echo "$(basename "$program"): $(echo $dlls)"
done
exit $status
