#!/usr/bin/env bash
# Renders the desktop program's windows into docs/screenshots/*.png.
#   (no option)  the Qt windows, drawn offscreen: the main window, the
#                port-number dialog, and the progress window in the middle
#                of a firmware load against the simulated device.
#   --windows    the native Windows windows, vortaboot.exe under Wine on a
#                display of its own: docs/screenshots/windows-*.png.
#   --station    the station's table in a terminal (xterm on a display of its
#                own), in the middle of a run against simulated devices:
#                docs/screenshots/station.png.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
mkdir -p "$root/docs/screenshots"

if [ "${1:-}" = "--station" ]; then
  build=${BUILD_DIR:-"$root/build"}
  install_missing_packages
  install_missing_packages "$root/scripts/packages-screenshot.txt"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" --parallel "$(nproc)" --target vortaboot-sim vortaboot-cli
  exec bash "$root/tests/cli/station_screenshot.sh" "$build" "$root/docs/screenshots/station.png"
fi

if [ "${1:-}" != "--windows" ]; then
  build=${BUILD_DIR:-"$root/build"}
  install_missing_packages
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" --parallel "$(nproc)" --target vortaboot_screenshots
  QT_QPA_PLATFORM=offscreen "$build/tests/app/vortaboot_screenshots" "$root/docs/screenshots"
  exit 0
fi

build=${BUILD_DIR:-"$root/build-windows"}
install_missing_packages "$root/scripts/packages-windows.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target vortaboot window_probe
exec bash "$root/tests/app/win32/screenshots_under_wine.sh" "$build/src/app/win32/vortaboot.exe" \
  "$build/tests/app/window_probe.exe" "$build/wine-screenshots" "$root/docs/screenshots"
