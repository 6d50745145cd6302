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
  libgdk-pixbuf-2.0-dev libgif-dev librsvg2-dev libharfbuzz-dev
  fonts-dejavu-core fonts-dejavu-extra libfontconfig1-dev pkg-config
  sox
  libsdl2-dev
  libcoin-dev
  libpixman-1-dev
  python3-pil
  netpbm
  imagemagick
)

bash "$(dirname "$0")/install-packages.sh" setup "${packages[@]}"
