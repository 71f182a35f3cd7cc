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
  fonts-dejavu-core console-setup-linux
  binutils python3-unicorn
  wamerican libxml2-utils
  chromium nlohmann-json3-dev openssl liblzma-dev strace
)

# npm fetches the Flash player below; a machine without it takes Debian's.
if ! command -v npm >/dev/null 2>&1; then PKGS+=(npm); fi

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

# The Flash player: Ruffle's web build from the npm registry, pinned and checked against the
# registry's own checksum, unpacked into the build tree (build/player/, never committed); the
# build copies it beside the engine. A second run finds it there and fetches nothing.
RUFFLE_VERSION=0.6.0
RUFFLE_SHA512=P2X1zDENBoiLt2ZjPcsUzaDxoR7fVF2e1U/bi7hbIAQEjkykxljSoG8AgbywHvlVVzL9Y5tIZMRqDwIm31jgPA==
root=$(cd "$(dirname "$0")/.." && pwd)
player="$root/build/player/ruffle-$RUFFLE_VERSION"
if [ "$(cat "$player/.sha512" 2>/dev/null)" != "$RUFFLE_SHA512" ]; then
  echo "fetching the Flash player (@ruffle-rs/ruffle $RUFFLE_VERSION)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  tgz=$(cd "$work" && npm pack --silent "@ruffle-rs/ruffle@$RUFFLE_VERSION" | tail -n 1)
  got=$(openssl dgst -sha512 -binary "$work/$tgz" | base64 -w 0)
  if [ "$got" != "$RUFFLE_SHA512" ]; then
    echo "the Flash player's package does not match its checksum (sha512-$got)" >&2
    exit 1
  fi
  mkdir -p "$work/unpacked"
  tar -xzf "$work/$tgz" -C "$work/unpacked" --no-same-owner
  rm -rf "$player"
  mkdir -p "$(dirname "$player")"
  mv "$work/unpacked/package" "$player"
  echo "$RUFFLE_SHA512" > "$player/.sha512"
  rm -rf "$work"
  trap - EXIT
fi
