#!/usr/bin/env bash
# Renders the PNG icons from vortaboot.svg in the hicolor sizes the package
# installs. Needs rsvg-convert (Debian package librsvg2-bin); run it after
# changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" vortaboot.svg -o "vortaboot-$size.png"
done
