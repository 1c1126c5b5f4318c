#!/usr/bin/env bash
# Fails, naming the places, when a C++ source is not as clang-format (with
# the tree's .clang-format) would leave it.
#   style_check.sh CLANG_FORMAT SOURCE_DIR
set -uo pipefail
clang_format=$1
cd "$2" || exit 2
mapfile -t sources < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "no sources found under $2" >&2; exit 2; }
"$clang_format" --dry-run --Werror "${sources[@]}"
