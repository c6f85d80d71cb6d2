#!/usr/bin/env bash
# Sourced by scripts/play.sh and scripts/test.sh: installs what the build needs when it is missing,
# configures and builds into $VT_BUILD (default: build/), which then holds the game and its base/.
set -euo pipefail

VT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VT_BUILD=${VT_BUILD:-$VT_ROOT/build}
VT_JOBS=${VT_JOBS:-$(nproc)}  # parallel build and test jobs

VT_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libepoxy-dev libgl1-mesa-dri
  libopenal-dev libalut-dev libbullet-dev
  libfreetype-dev fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  xdg-utils
  iproute2
  xdotool x11-apps libxtst-dev
)

vt_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" ||
    { $sudo apt-get update -q && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"; }
}

vt_build() {
  local build=$1; shift
  cmake -S "$VT_ROOT" -B "$build" "$@" >/dev/null
  cmake --build "$build" -j "$VT_JOBS"
}

vt_install_packages "${VT_PACKAGES[@]}"
