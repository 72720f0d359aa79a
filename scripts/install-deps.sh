#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when it
# is missing. Safe to run again: it installs nothing that is already there.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config make libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev nlohmann-json3-dev libcli11-dev libyaml-cpp-dev tmux libc-bin python3
          libvterm-dev libsdl2-dev zlib1g-dev unifont libx11-dev xvfb xdotool
          clang-14 libclang-rt-14-dev strace less time libpng-dev scdoc man-db emscripten chromium nodejs)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
