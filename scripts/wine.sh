# Shared by the scripts and the tests that run the Windows programs under
# Wine: a prefix of their own, its server, and its COM ports.
# shellcheck shell=bash

# Uses PREFIX as the Wine prefix, making it the first time.
wine_use_prefix() {  # PREFIX
  export WINEPREFIX=$1 WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1 || { echo "no Wine prefix could be made in $WINEPREFIX" >&2; return 1; }
}

# One server for the prefix from here on, started here so that what it says
# when it is stopped does not end up in anybody's output.
wine_restart_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p 2>/dev/null || true
}

# Makes each COMn of the prefix stand for DEVICE. Wine makes its COM devices
# from the prefix's Ports key (and the dosdevices links) when its server
# starts, so the server is restarted; the machine's own serial ports come
# under other numbers.
wine_name_ports() {  # COMn=DEVICE...
  local each name
  for each in "$@"; do
    name=${each%%=*}
    wine reg add 'HKLM\Software\Wine\Ports' /v "$name" /d "${each#*=}" /f >/dev/null 2>&1
    ln -sfn "${each#*=}" "$WINEPREFIX/dosdevices/${name,,}"
  done
  wine_restart_server
}
