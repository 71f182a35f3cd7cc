#!/usr/bin/env bash
# Exports the whole built-in show headless ("saveavi fps_video=25 fps_nolimit") and writes
# ffmpeg's framemd5 list of every frame, in the order of the split AVI files. Two builds that
# export the same show give the same list; compare the lists with `diff`.
#
#   scripts/show_hashes.sh [out-file]     (default: <build>/show-hashes/framemd5.txt)
#
# Environment: SORM_HASH_BUILD (build folder, default build/release; built when missing),
# SORM_HASH_RES (WxH, default 320x180), SORM_HASH_CPUS (cores for taskset, default all),
# SORM_HASH_SECONDS (stop the export after this many seconds of wall time),
# SORM_HASH_EXE (another engine binary to run with the build's data, e.g. a copy of an older
# build), SORM_HASH_KEEP=1 keeps the AVI files and the log in the run folder.
# From 1920x1080 up (where the whole-frame loops split over threads) each file is hashed and
# removed once the next one is being written, so the export never holds more than two files;
# the list then has one "frame,md5" line per frame instead of ffmpeg's framemd5 lines.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORM_HASH_BUILD:-build/release}
res=${SORM_HASH_RES:-320x180}
w=${res%x*}
h=${res#*x}
progressive=0
[ $((w * h)) -ge $((1920 * 1080)) ] && [ "${SORM_HASH_KEEP:-0}" != 1 ] && progressive=1
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF > /dev/null
fi
ninja -C "$build" sormandelix sorm_data_pack > /dev/null
build=$(cd "$build" && pwd)
exe=$(realpath "${SORM_HASH_EXE:-$build/sormandelix}")
out=${1:-$build/show-hashes/framemd5.txt}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

run=$(mktemp -d "$build/show-hashes-run.XXXXXX")
ln -s "$build/sormandelix.dat" "$run/sormandelix.dat"
ln -s "$build/dat" "$run/dat"
for f in bios hd.img Dos6.22.img; do [ -e "$build/$f" ] && ln -s "$build/$f" "$run/$f"; done
printf '%s\n' log saveavi fps_video=25 fps_nolimit avi_dir=avi "res_x=$w" "res_y=$h" > "$run/sormandelix.ini"
prefix=()
[ -n "${SORM_HASH_CPUS:-}" ] && prefix=(taskset -c "$SORM_HASH_CPUS")

# One file's hashes onto the list: "frame,md5" lines, counted over the whole export.
hashed=0
hash_file() {
  ffmpeg -v error -i "$1" -f framemd5 - | grep -v '^#' | awk -F', *' -v n="$hashed" '{print n + NR - 1 "," $6}' >> "$out"
  hashed=$(wc -l < "$out")
  rm -f "$1"
}

# A runtime folder of its own: the single-instance lock never meets another run's.
(cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$run" \
  "${prefix[@]}" "$exe" fs > run.log 2>&1) &
pid=$!
start=$SECONDS
shopt -s nullglob
[ "$progressive" = 1 ] && : > "$out"
while kill -0 "$pid" 2> /dev/null; do
  sleep 1
  if [ -n "${SORM_HASH_SECONDS:-}" ] && [ $((SECONDS - start)) -ge "$SORM_HASH_SECONDS" ]; then
    kill -INT "$pid" 2> /dev/null || true
    SORM_HASH_SECONDS=""
  fi
  if [ "$progressive" = 1 ]; then
    files=("$run"/avi/*.avi)
    # Every file but the newest is closed.
    for ((i = 0; i + 1 < ${#files[@]}; i++)); do hash_file "${files[i]}"; done
  fi
done
wait "$pid" || {
  echo "the export failed: see $run/run.log" >&2
  exit 1
}
files=("$run"/avi/*.avi)
if [ "$progressive" = 1 ]; then
  for f in "${files[@]}"; do hash_file "$f"; done
else
  if [ ${#files[@]} -eq 0 ]; then
    echo "no AVI was written: see $run/run.log" >&2
    exit 1
  fi
  : > "$run/list.txt"
  for f in "${files[@]}"; do echo "file '$f'" >> "$run/list.txt"; done
  ffmpeg -v error -f concat -safe 0 -i "$run/list.txt" -f framemd5 "$out"
fi
echo "$(grep -vc '^#' "$out") frames -> $out ($(grep -o 'average fps: [0-9.]*' "$run/run.log" | tail -1))"
if [ "${SORM_HASH_KEEP:-0}" != 1 ]; then rm -rf "$run"; else echo "run folder: $run"; fi
