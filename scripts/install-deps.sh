#!/usr/bin/env bash
# Installs the Debian packages Sormandelix needs, only those that are missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git python3
  zlib1g-dev libjpeg62-turbo-dev libstb-dev libfreetype-dev
  libsdl2-dev
  liblo-tools
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libasound2-dev
  libglew-dev libglu1-mesa-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libhwy-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev libfuzzer-14-dev lld
  ffmpeg imagemagick xvfb xauth x11-utils
  fonts-dejavu-core
  binutils python3-unicorn
  wamerican libxml2-utils
)

# One dpkg-query for the whole list (one a package takes seconds on a busy machine).
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PKGS[@]}" 2>/dev/null || true)
missing=()
for p in "${PKGS[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
