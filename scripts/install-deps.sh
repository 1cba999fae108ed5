#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# and gives the compiler cache a size limit of 5 GB unless one is set.
# Usage: scripts/install-deps.sh [--test]   (--test adds OBS Studio, Xvfb, ffmpeg and the fuzzing toolchain)
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

BUILD_PKGS=(
  build-essential cmake pkg-config ccache
  qtbase5-dev libqt5websockets5-dev
  libopencv-dev libjpeg62-turbo-dev
  nlohmann-json3-dev libsimdjson-dev
  libgtest-dev libgmock-dev
  fonts-noto-cjk fontconfig qttranslations5-l10n
)
# ffmpeg: the RTMP listener on loopback that the real-OBS test streams to.
TEST_PKGS=(
  xvfb xauth obs-studio obs-plugins xdotool ffmpeg
  clang libclang-rt-14-dev
)

pkgs=("${BUILD_PKGS[@]}")
if [ "${1:-}" = "--test" ]; then pkgs+=("${TEST_PKGS[@]}"); fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The builds compile through ccache (CMakeLists.txt), in its own folder; a
# limit the user has set (configuration file or environment) is kept.
if ccache -p 2>/dev/null | grep -q '^(default) max_size '; then
  ccache --max-size 5G >/dev/null
fi
