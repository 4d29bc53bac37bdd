#!/bin/bash
# Draws the program's icon with ImageMagick and writes it at the hicolor
# theme's sizes into dist/icons/ (run from the repository's root).
set -euo pipefail
out=dist/icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Two rings cut to their left and right quarters: the waves of a station.
convert -size 256x256 xc:none -fill none -stroke '#2a9dd8' -strokewidth 16 \
  -draw "circle 128,140 184,140" -draw "circle 128,140 226,140" -stroke none -fill black \
  -draw "polygon 128,140 -72,-60 328,-60" -draw "polygon 128,140 -72,340 328,340" -transparent black "$tmp/arcs.png"
convert -size 256x256 xc:none -fill '#1c2530' -draw "roundrectangle 8,8 247,247 48,48" "$tmp/arcs.png" -composite \
  -fill '#2a9dd8' -draw "circle 128,140 150,140" "$tmp/icon.png"
for size in 16 32 48 64 128 256; do
  convert "$tmp/icon.png" -resize ${size}x${size} -strip "$out/orvane-$size.png"
done
