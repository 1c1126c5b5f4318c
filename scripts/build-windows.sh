#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/ with MinGW-w64:
# vortaboot-cli.exe and the test programs, all linked statically.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
install_missing_packages "$root/scripts/packages-windows.txt"
# No debug information: it would make the executable ten times larger and
# the build half as slow again.
configure_and_build "$root/build-windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" "$@"
