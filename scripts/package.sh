#!/usr/bin/env bash
# Makes the release packages into dist/:
#
#   ./scripts/package.sh             vortaboot_<version>_amd64.deb, checked with lintian
#   ./scripts/package.sh --windows   vortaboot-<version>-win64.zip: the programs, README,
#                                    CHANGELOG and licence, with no DLL needed beside them
#
# The Debian package is built in build-package/, the zip in
# build-package-windows/, both without tests. BUILD_DIR reuses another build
# folder of the same kind instead (build/ from scripts/test.sh, or
# build-windows/ from scripts/test.sh --windows): nothing is compiled again.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
dist="$root/dist"
version=$(sed -n 's/^project(vortaboot VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# configure_package_build DEFAULT_DIR [cmake arguments for a new folder...]
# Sets `build`.
configure_package_build() {
  local default=$1; shift
  if [ -n "${BUILD_DIR:-}" ]; then
    build=$BUILD_DIR
    configure "$build" "$@" >/dev/null
  else
    build=$default
    configure "$build" -DBUILD_TESTING=OFF "$@" >/dev/null
  fi
}

debian_package() {
  install_missing_packages
  install_missing_packages "$root/scripts/packages-package.txt"
  configure_package_build "$root/build-package"
  cmake --build "$build" --parallel "$(nproc)"
  (cd "$build" && cpack -G DEB >/dev/null)
  local deb; deb="vortaboot_${version}_$(dpkg --print-architecture).deb"
  mkdir -p "$dist"
  mv "$build/$deb" "$dist/$deb"
  # Errors fail the package; warnings are shown. (lintian's note on running
  # as root goes to standard error.)
  lintian --fail-on error "$dist/$deb" 2>/dev/null || {
    echo "lintian found errors in $dist/$deb" >&2
    exit 1
  }
  echo "$dist/$deb"
}

# The DLLs an executable loads that are not part of Windows itself.
foreign_dlls() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' |
    grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|shlwapi|ole32|oleaut32|setupapi|uuid|uxtheme|winmm|ws2_32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' || true
}

windows_zip() {
  install_missing_packages "$root/scripts/packages-windows.txt"
  # The flags of scripts/build-windows.sh, so the compiler cache serves both.
  configure_package_build "$root/build-package-windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
  local programs=(vortaboot-cli)
  # The window, where this build has one.
  cmake --build "$build" --target help | grep -q '^vortaboot:' && programs=(vortaboot "${programs[@]}")
  cmake --build "$build" --parallel "$(nproc)" --target "${programs[@]}"

  local name="vortaboot-$version-win64" staging
  staging=$(mktemp -d)
  trap 'rm -rf "$staging"' RETURN
  mkdir "$staging/$name"
  local program exe
  for program in "${programs[@]}"; do
    exe=$(find "$build/src" -name "$program.exe" -type f | head -n 1)
    local foreign; foreign=$(foreign_dlls "$exe")
    if [ -n "$foreign" ]; then
      echo "$program.exe needs DLLs that Windows lacks: $foreign" >&2
      exit 1
    fi
    x86_64-w64-mingw32-strip -o "$staging/$name/$program.exe" "$exe"
  done
  [ "${programs[0]}" = vortaboot ] || echo "note: this build has no window; the zip holds vortaboot-cli.exe only" >&2
  cp "$root/README.md" "$root/CHANGELOG.md" "$staging/$name/"
  cp -r "$root/docs" "$staging/$name/"  # the README links to them
  cp "$root/LICENSE" "$staging/$name/LICENSE.txt"
  mkdir -p "$dist"
  rm -f "$dist/$name.zip"
  (cd "$staging" && cmake -E tar cf "$dist/$name.zip" --format=zip "$name")
  echo "$dist/$name.zip"
}

case "${1:-}" in
  --windows) windows_zip ;;
  "") debian_package ;;
  *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
esac
