#!/usr/bin/env bash
# A build for a machine without a display and without the test tools:
# neither Qt nor GoogleTest may be looked for, and `cmake --install` puts the
# command line, the simulator and their documents in place, and no window.
#
#   tests/package/headless_build_test.sh [BUILD_DIR]   (default build-headless/)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../../scripts/lib.sh"
root=$(repo_root)
build=${1:-"$root/build-headless"}
staging=$(mktemp -d "${TMPDIR:-/tmp}/vortaboot-install.XXXXXX")
trap 'rm -rf "$staging"' EXIT

configure "$build" -DVORTABOOT_GUI=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
DESTDIR="$staging" cmake --install "$build" --prefix /usr >/dev/null

passed=0
failed=0
expect() {  # NAME CONDITION...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok    $name"; else failed=$((failed + 1)); echo "FAIL  $name"; fi
}
runs() { "$@" >/dev/null; }
expect "vortaboot-cli installed and runs" runs "$staging/usr/bin/vortaboot-cli" --version
expect "vortaboot-sim installed" test -x "$staging/usr/bin/vortaboot-sim"
expect "no window without Qt" test ! -e "$staging/usr/bin/vortaboot"
expect "no desktop entry without the window" test ! -e "$staging/usr/share/applications/vortaboot.desktop"
expect "manual page of the command line" test -s "$staging/usr/share/man/man1/vortaboot-cli.1.gz"
expect "no test programs" test -z "$(find "$build" -name 'vortaboot_*_tests' -type f)"
echo "headless build: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
