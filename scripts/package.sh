#!/usr/bin/env bash
# Makes the release packages into dist/:
#
#   ./scripts/package.sh     vortaboot_<version>_amd64.deb, checked with lintian
#
# The package is built in build-package/ (BUILD_DIR to reuse another build
# folder, such as the one scripts/test.sh made: nothing is compiled again).
# Without BUILD_DIR the build has no tests and needs no GoogleTest.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
dist="$root/dist"

install_missing_packages
install_missing_packages "$root/scripts/packages-package.txt"

if [ -n "${BUILD_DIR:-}" ]; then
  build=$BUILD_DIR
  configure "$build"
else
  build="$root/build-package"
  configure "$build" -DBUILD_TESTING=OFF
fi
cmake --build "$build" --parallel "$(nproc)"

version=$(sed -n 's/^project(vortaboot VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
(cd "$build" && cpack -G DEB >/dev/null)
deb="vortaboot_${version}_$(dpkg --print-architecture).deb"
mkdir -p "$dist"
mv "$build/$deb" "$dist/$deb"

# Errors fail the package; warnings are shown.
# (lintian's note on running as root goes to standard error.)
lintian --fail-on error "$dist/$deb" 2>/dev/null || {
  echo "lintian found errors in $dist/$deb" >&2
  exit 1
}
echo "$dist/$deb"
