#!/usr/bin/env bash
# Installs what is missing, builds the release engine with its data pack and plays the demo
# show: in a window when a display is there; otherwise headless, exporting the whole show (or
# SORM_DEMO_SECONDS of it) as AVI files and naming them, after checking the disk holds them.
set -euo pipefail
cd "$(dirname "$0")/.."
# SORM_JOBS sets the build's job count (every core by default).
jobs=${SORM_JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "SORM_JOBS must be a whole number of jobs, 1 or more (it is \"$jobs\")" >&2
  exit 1
fi
bash scripts/install-deps.sh
build=${SORM_DEMO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF
ninja -C "$build" -j "$jobs" sormandelix sorm_data_pack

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

# Headless: export the whole show at 25 frames a second as fast as the machine renders it; it
# ends itself. SORM_DEMO_SECONDS limits it to that many seconds of real-time play (counted from
# the end of start-up), then quits cleanly with SIGINT.
rm -rf avi
mkdir -p avi
show_ms=$((116 * 4 * 60000 / 132))
if [ -n "${SORM_DEMO_SECONDS:-}" ]; then
  frames=$((SORM_DEMO_SECONDS * 25))
  printf 'log\nsaveavi\nfps_video=25\nfps_max=25\navi_dir=avi\n' > sormandelix.ini
else
  frames=$(((show_ms * 25 + 500) / 1000))
  printf 'log\nsaveavi\nfps_video=25\nfps_nolimit\navi_dir=avi\n' > sormandelix.ini
fi
# Raw 24-bit frames at 1280x720 and a small index entry each.
frame_bytes=$((1280 * 720 * 3 + 24))
need=$((frames * frame_bytes))
avail=$(df -B1 --output=avail avi | tail -1 | tr -d ' ')
echo "the export needs about $(awk "BEGIN { printf \"%.1f\", $need / 1e9 }") GB in $PWD/avi" \
  "($(awk "BEGIN { printf \"%.1f\", $avail / 1e9 }") GB free)"
if [ "$avail" -lt "$need" ]; then
  echo "not enough free disk for the export: free some space or set SORM_DEMO_SECONDS" >&2
  exit 1
fi
echo "no display: playing headless and exporting the show"
: > run.log
../sormandelix fs "$@" > >(tee -a run.log) 2>&1 &
pid=$!
if [ -n "${SORM_DEMO_SECONDS:-}" ]; then
  for _ in $(seq 1 1200); do
    grep -q "inner loop start" run.log && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  sleep "$SORM_DEMO_SECONDS"
  kill -INT "$pid" 2> /dev/null || true
else
  # A show that runs past its length (no "end" in its script) is stopped there.
  while kill -0 "$pid" 2> /dev/null; do
    bytes=$(du -cb avi | tail -1 | cut -f1)
    if [ "$bytes" -gt $(((frames + 50) * frame_bytes)) ]; then
      echo "the show ran past its length: stopping it"
      kill -INT "$pid" 2> /dev/null || true
      break
    fi
    sleep 1
  done
fi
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
