#!/usr/bin/env bash
# Installs the Debian packages this project needs, skipping those already present.
# Idempotent: a second run installs nothing. Uses apt-get as root, sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libglu1-mesa-dev libgl-dev
  nlohmann-json3-dev
  libfftw3-dev
  libcurl4-openssl-dev
  libgtest-dev googletest libbenchmark-dev libx11-dev libxtst-dev
  xvfb xauth x11-xserver-utils imagemagick librsvg2-bin desktop-file-utils
  libgl1-mesa-dri
  clang-format
  xdotool python3-pyatspi python3-numpy at-spi2-core dbus-daemon
  dpkg-dev appstream man-db groff-base lintian
  locales-all
  libsigrokdecode-dev libsigrokdecode4 sigrok-cli libzip-dev
  libglib2.0-dev  # UTF-8 checks of the files a user loads
  libmuparser-dev  # math traces: per-sample expressions
  libeigen3-dev  # least-squares fits of a tone and its harmonics
  libexpat1-dev  # the update check bounds a feed's depth while streaming it
  clang libclang-rt-14-dev  # the clang build and the fuzzers (libFuzzer, ASan, UBSan)
  python3-dev  # the decode thread keeps a Python thread state of its own
  sox  # the stream recorder's tests read its float WAV back
  python3-pyvisa python3-pyvisa-py lxi-tools  # remote control: the real clients its tests and examples use
  valgrind  # make bench's instruction counts (callgrind) and the client requests its benchmarks are built with
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
