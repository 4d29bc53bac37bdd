#!/usr/bin/env bash
# The one list of Debian packages Orvane needs, in groups: building and
# running it always; with --tests what the tests and the sanitizer build
# need; with --bench the players the playback benchmark compares against.
# Idempotent: installs only what is missing and says nothing when all is there.
set -euo pipefail

with_tests=0 with_bench=0
for arg in "$@"; do
  case $arg in
    --tests) with_tests=1 ;;
    --bench) with_bench=1 ;;
    *) echo "usage: $0 [--tests] [--bench]" >&2; exit 2 ;;
  esac
done

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # libraries of the program
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-webengine-dev
  libpulse-dev libmp3lame-dev libcurl4-openssl-dev libarchive-dev
  libxcb1-dev libxcb-keysyms1-dev
  fonts-wqy-microhei fonts-dejavu-core
  # the authorities that vouch for the update servers' https certificates
  ca-certificates
  # the media engine: GStreamer and its plug-ins (HTTP and ICY, HLS, RTSP,
  # RTMP, ASF and RealMedia, MP3 and AAC decoders, FFmpeg's decoders for the
  # rest, PulseAudio output, video into a window)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio gstreamer1.0-x
  # the Debian package (cpack -G DEB finds the libraries it needs)
  dpkg-dev
)
test_packages=(
  # tests, benchmarks and the sanitizer build
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool trayer imagemagick
  pulseaudio pulseaudio-utils icecast2 ffmpeg sox espeak-ng
  # RTSP and RTMP servers for the Real and Flash players' tests
  python3-gi gir1.2-gst-rtsp-server-1.0 nginx-light libnginx-mod-rtmp
  # peers of the MP3 header and tag tests
  lame id3v2
  python3 python3-pyftpdlib
  # the update tests' impostor https server: its certificate, and a client
  # that shows it answers when no certificate is checked
  openssl curl
  # a session bus of the tests' own for the desktop's media controls, and
  # the check of the packaged metadata
  dbus-daemon dbus-bin libglib2.0-bin appstream
)
bench_packages=(
  # comparison peers of the playback benchmark
  mpv audacious mpg123 strawberry
)
[[ $with_tests -eq 1 ]] && packages+=("${test_packages[@]}")
[[ $with_bench -eq 1 ]] && packages+=("${bench_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
