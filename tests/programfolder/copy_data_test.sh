#!/usr/bin/env bash
# Builds the program folder twice, as two builds would, with the program's
# own writes and a changed shipped file in between.
set -euo pipefail
cmake=$1 script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/data dst=$work/Orvane manifest=$work/shipped.txt
layout() { "$cmake" -DSRC="$src" -DDST="$dst" -DMANIFEST="$manifest" -P "$script"; }
fail() { echo "FAIL: $*"; exit 1; }
expect() { [[ "$(cat "$dst/$1")" == "$2" ]] || fail "$1 holds '$(cat "$dst/$1")', expected '$2'"; }

mkdir -p "$src/Data/eng" "$src/Skins/default"
echo shipped-favourites >"$src/Data/eng/favorite.dat"
echo shipped-recent >"$src/Data/eng/recent.dat"
echo skin-v1 >"$src/Skins/default/skin.ini"
echo stations-v1 >"$src/Data/eng/data.dat"
layout
expect Data/eng/favorite.dat shipped-favourites
expect Skins/default/skin.ini skin-v1

# The program writes its lists; a new build ships a new skin, new stations
# and new default lists.
echo user-favourites >"$dst/Data/eng/favorite.dat"
echo user-recent >"$dst/Data/eng/recent.dat"
echo skin-v2 >"$src/Skins/default/skin.ini"
echo stations-v2 >"$src/Data/eng/data.dat"
echo shipped-favourites-v2 >"$src/Data/eng/favorite.dat"
echo new-file >"$src/Data/eng/new.dat"
layout
expect Data/eng/favorite.dat user-favourites
expect Data/eng/recent.dat user-recent
expect Skins/default/skin.ini skin-v2
expect Data/eng/data.dat stations-v2
expect Data/eng/new.dat new-file

# A deleted file comes back; the user's files survive a third build too.
rm "$dst/Skins/default/skin.ini"
layout
expect Skins/default/skin.ini skin-v2
expect Data/eng/favorite.dat user-favourites

# A folder laid out before the manifest existed: differing files are kept.
rm "$manifest"
echo user-edit >"$dst/Data/eng/data.dat"
echo stations-v3 >"$src/Data/eng/data.dat"
layout
expect Data/eng/data.dat user-edit
echo PASS
