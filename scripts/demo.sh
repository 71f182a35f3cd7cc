#!/usr/bin/env bash
# Installs what is missing, builds the release engine with its data pack and plays the demo
# show: in a window when a display is there; otherwise headless for a bounded run that
# exports the show as an AVI file and names it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${SORM_DEMO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF
ninja -C "$build" -j "$(nproc)" sormandelix sorm_data_pack

# The show runs in a folder of its own beside the pack and the loose files.
run="$build/demo-run"
mkdir -p "$run"
ln -sfn ../sormandelix.dat "$run/sormandelix.dat"
ln -sfn ../dat "$run/dat"
cd "$run"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  printf 'log\n' > sormandelix.ini
  exec ../sormandelix win "$@"
fi

# Headless: export every frame at 25 frames a second for a few seconds, then quit cleanly.
seconds=${SORM_DEMO_SECONDS:-6}
rm -rf avi
printf 'log\nsaveavi\nfps_video=25\nfps_max=25\navi_dir=avi\n' > sormandelix.ini
echo "no display: playing headless for ${seconds} s and exporting the show"
status=0
timeout -s INT "$seconds" ../sormandelix fs "$@" || status=$?
# timeout's 124 means our SIGINT ended the run, which is the plan.
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
  echo "sormandelix ended with status $status" >&2
  exit "$status"
fi
shopt -s nullglob
files=(avi/*.avi)
if [ ${#files[@]} -eq 0 ]; then
  echo "no AVI was written" >&2
  exit 1
fi
for f in "${files[@]}"; do echo "show exported to $(cd "$(dirname "$f")" && pwd)/$(basename "$f")"; done
