#!/usr/bin/env bash
# Installs what is missing, builds the release engine with its data pack and plays the demo
# show: in a window when a display is there, otherwise headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${SORM_DEMO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF
ninja -C "$build" -j "$(nproc)" sormandelix sorm_data_pack
cd "$build"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./sormandelix win "$@"
else
  exec ./sormandelix fs "$@"
fi
