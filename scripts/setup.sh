#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the project.
# Quick when everything is already there: it only asks dpkg.
set -euo pipefail

packages=(
  g++ make cmake ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
  xvfb xauth
  zip unzip p7zip-full python3
  clang libclang-rt-14-dev
  libgumbo-dev duktape-dev liblitehtml-dev libcairo2-dev libfreetype-dev libcurl4-openssl-dev
  libgdk-pixbuf-2.0-dev libgif-dev
  fonts-dejavu-core pkg-config
  sox
  libsdl2-dev
  libcoin-dev
  libpixman-1-dev
  python3-pil
  netpbm
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: must run as root to install packages" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
