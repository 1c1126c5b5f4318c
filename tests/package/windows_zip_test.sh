#!/usr/bin/env bash
# The Windows zip as a user gets it: unpacked, it holds the programs and the
# documents, and the command line runs (under Wine) and tells its version.
#
#   tests/package/windows_zip_test.sh dist/vortaboot-<version>-win64.zip
# WINEPREFIX, when set, is the Wine prefix to use (a new one is slow to make).
set -uo pipefail
zip=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(vortaboot VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
work=$(mktemp -d "${TMPDIR:-/tmp}/vortaboot-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=${WINEPREFIX:-"$work/wine"} WINEDEBUG=-all
passed=0
failed=0
expect() {  # NAME COMMAND...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok    $name"; else failed=$((failed + 1)); echo "FAIL  $name"; fi
}

(cd "$work" && cmake -E tar xf "$zip")
folder="$work/vortaboot-$version-win64"
for file in vortaboot.exe vortaboot-cli.exe README.md CHANGELOG.md LICENSE.txt; do
  expect "zip holds $file" test -s "$folder/$file"
done
expect "zip holds the journal record's JSON Schema" python3 -m json.tool "$folder/docs/schemas/journal-record.schema.json" /dev/null
expect "nothing outside its folder" test "$(ls "$work" | grep -cv '^wine$')" -eq 1
version_printed() { [ "$(wine "$folder/vortaboot-cli.exe" --version 2>/dev/null | tr -d '\r')" = "vortaboot-cli $version" ]; }
expect "vortaboot-cli.exe --version" version_printed
echo "windows zip: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
