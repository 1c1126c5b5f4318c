#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   --sanitize  the same suite built in build-sanitize/ under AddressSanitizer
#               and UndefinedBehaviorSanitizer; any finding fails its test.
#   --windows   the Windows build (scripts/build-windows.sh) and its suites
#               under Wine, in a Wine prefix inside build-windows/.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
case "${1:-}" in
  --windows)
    install_missing_packages "$root/scripts/packages-windows.txt"
    # The end-to-end tests play the device with the Linux simulator and compare
    # with the Linux command line.
    install_missing_packages
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" --target vortaboot-sim vortaboot-cli
    build="$root/build-windows"
    "$root/scripts/build-windows.sh" -DVORTABOOT_LINUX_BUILD="$root/build"
    export WINEPREFIX="$build/wine" WINEDEBUG=-all
    # One server for all the tests (each would otherwise start its own),
    # and the prefix made before they share it.
    wineserver -p || true  # already running: a run before this one left it
    trap 'wineserver -k || true' EXIT
    wineboot -i >/dev/null 2>&1
    ;;
  --sanitize)
    install_missing_packages
    build="$root/build-sanitize"
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    configure_and_build "$build" \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
    ;;
  *)
    install_missing_packages
    build="$root/build"
    configure_and_build "$build"
    ;;
esac
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
