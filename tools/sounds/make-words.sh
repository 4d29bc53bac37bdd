#!/usr/bin/env bash
# Makes the talking clock's words for every shipped language: one WAV file
# per word in data/Sound/<lang>/ (now, 0 to 10, hour, minute, just), spoken
# by espeak-ng, trimmed of silence at both ends and brought to one level, all
# in one format so an announcement plays them back to back.
# Needs sox and espeak-ng (both in scripts/install-deps.sh):
#   tools/sounds/make-words.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fmt=(-r 22050 -c 1 -b 16)
files=(now 0 1 2 3 4 5 6 7 8 9 10 hour minute just)
# The words in the order of the files above.
eng=("It is now" zero one two three four five six seven eight nine ten hours minutes exactly)
chs=(现在 零 一 二 三 四 五 六 七 八 九 十 点 分 整)

make() { # language voice words...
  local lang=$1 voice=$2
  shift 2
  local words=("$@")
  mkdir -p "data/Sound/$lang"
  for i in "${!files[@]}"; do
    espeak-ng -v "$voice" -s 150 -w "$tmp/raw.wav" "${words[$i]}"
    # Silence off both ends, then every word to the same peak, with a short
    # breath after it so that words played back to back stay apart.
    sox "$tmp/raw.wav" "${fmt[@]}" "$tmp/trim.wav" \
      silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse gain -n -3 pad 0 0.06
    cp "$tmp/trim.wav" "data/Sound/$lang/${files[$i]}.wav"
  done
}

make eng en-us "${eng[@]}"
make chs cmn "${chs[@]}"
