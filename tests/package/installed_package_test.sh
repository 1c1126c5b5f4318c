#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a scratch root, its
# programs run from there, its manual pages and desktop entry checked.
#
#   tests/package/installed_package_test.sh dist/vortaboot_<version>_amd64.deb
set -uo pipefail
deb=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(vortaboot VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
work=$(mktemp -d "${TMPDIR:-/tmp}/vortaboot-package.XXXXXX")
root="$work/root"
bin="$root/usr/bin"
sim_pid=""
passed=0
failed=0

cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # NAME COMMAND...: passes when the command succeeds
  local name=$1; shift
  local output
  if output=$("$@" 2>&1); then
    passed=$((passed + 1))
    echo "ok    $name"
  else
    failed=$((failed + 1))
    echo "FAIL  $name"
    printf '%s\n' "$output" | sed 's/^/      /'
  fi
}

prints() {  # EXPECTED COMMAND...: the command's standard output is EXPECTED
  local expected=$1; shift
  local actual
  actual=$("$@") || return 1
  [ "$actual" = "$expected" ] || { echo "expected \"$expected\", got \"$actual\""; return 1; }
}

dpkg-deb -x "$deb" "$root" || { echo "cannot unpack $deb"; exit 1; }

computed_dependencies() {
  local depends; depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for library in libc6 libstdc++6 libqt6widgets6; do
    [[ $depends == *"$library "* ]] || return 1
  done
}
check "dependencies computed from the programs' libraries" computed_dependencies

for program in vortaboot-cli vortaboot-sim vortaboot; do
  check "$program --version" prints "$program $version" "$bin/$program" --version
done

# Step 1 against the simulator, both from the unpacked package, in a private
# ports folder; the file lands in the current folder, named in full.
read_settings() {
  export VORTABOOT_PORTS="$work/ports"
  mkdir -p "$VORTABOOT_PORTS" "$work/out"
  "$bin/vortaboot-sim" --com 7 >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^vortaboot-sim: COM7' "$work/sim.out" && break; sleep 0.05; done
  local output
  output=$(cd "$work/out" && "$bin/vortaboot-cli" read-settings --port 7 --wait 10 2>/dev/null) || return 1
  kill "$sim_pid"; wait "$sim_pid"; sim_pid=""
  local file; file=$(find "$work/out" -name '*.pset')
  echo "$output"
  [ "$output" = "Настройки сохранены в файл $file" ] && [ "$(stat -c %s "$file")" -eq 4066 ]
}
check "read-settings against the simulator" read_settings

manual_page_renders() {
  local page="$root/usr/share/man/man1/$1.1.gz" text warnings
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err") || return 1
  warnings=$(cat "$work/man.err")
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  grep -q "^NAME" <<<"$text" && grep -qE "^ +$1 +- " <<<"$text" && grep -q "vortaboot $version" <<<"$text"
}
for page in vortaboot-cli vortaboot-sim vortaboot; do
  check "man -l $page.1 renders" manual_page_renders "$page"
done

check "desktop entry is valid" desktop-file-validate "$root/usr/share/applications/vortaboot.desktop"

icons_present() {
  local icon; icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/vortaboot.desktop")
  for size in 16x16 32x32 48x48 256x256; do
    file "$root/usr/share/icons/hicolor/$size/apps/$icon.png" | grep -q "PNG image data, ${size/x/ x }" || return 1
  done
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]
}
check "icons in the hicolor sizes" icons_present

documents_present() {
  local doc="$root/usr/share/doc/vortaboot"
  grep -q "MIT License" "$doc/copyright" && [ -f "$doc/examples/60-vortaboot.rules" ] && [ -f "$doc/changelog.gz" ] &&
    bash -n "$root/usr/share/bash-completion/completions/vortaboot-cli"
}
check "licence, udev example, changelog, bash completion" documents_present
check "the journal record's JSON Schema" python3 -m json.tool "$root/usr/share/doc/vortaboot/docs/schemas/journal-record.schema.json" /dev/null

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
