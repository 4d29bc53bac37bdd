#!/bin/bash
# install_test.sh <cmake> <build folder>: installs the built program to a
# scratch prefix and checks what a desktop finds there.
set -euo pipefail
cmake=$1 build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The command on the path is the program in its folder, so that the folder
# it starts from is the one holding its data.
[ -L "$prefix/bin/orvane" ] || fail "bin/orvane is no link"
[ "$(readlink -f "$prefix/bin/orvane")" = "$(readlink -f "$prefix/lib/orvane/orvane")" ] || fail "bin/orvane links elsewhere"
for f in orvane liborvane_engine.so liborvane_web.so Orvane.ini Data/eng/data.dat Data/chs/data.dat \
         Language/eng.ini Skins/default/skin.ini; do
  [ -e "$prefix/lib/orvane/$f" ] || fail "lib/orvane/$f missing"
done
[ -x "$prefix/lib/orvane/orvane" ] || fail "the program is not executable"

desktop=$prefix/share/applications/orvane.desktop
grep -qx 'Exec=orvane %U' "$desktop" || fail "the menu entry does not start orvane"
grep -qx 'Icon=orvane' "$desktop" || fail "the menu entry names no icon"
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/orvane.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.orvane.Orvane.metainfo.xml" >/dev/null ||
  fail "appstreamcli refuses the metadata"
exit $failed
