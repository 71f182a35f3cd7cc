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
# The emulated PC's BIOS and disk images, read from the working folder.
for f in bios hd.img Dos6.22.img; do ln -sfn "../$f" "$run/$f"; done
cd "$run"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  printf 'log\n' > sormandelix.ini
  exec ../sormandelix win "$@"
fi

# Headless: export every frame at 25 frames a second for a few seconds of the show (counted
# from the end of start-up, which a quit would cut short), then quit cleanly with SIGINT.
seconds=${SORM_DEMO_SECONDS:-6}
rm -rf avi
printf 'log\nsaveavi\nfps_video=25\nfps_max=25\navi_dir=avi\n' > sormandelix.ini
echo "no display: playing headless for ${seconds} s and exporting the show"
: > run.log
../sormandelix fs "$@" > >(tee -a run.log) 2>&1 &
pid=$!
for _ in $(seq 1 1200); do
  grep -q "inner loop start" run.log && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
sleep "$seconds"
kill -INT "$pid" 2> /dev/null || true
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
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
