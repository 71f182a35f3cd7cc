#!/usr/bin/env bash
# FFmpeg's blend filter (all_mode=normal, all_opacity=0.5) on the same two 1280x720 frames the
# mode benchmarks use, on one thread, beside our blend modes at position 128: frames per
# CPU-second for each. FFmpeg's figure is given twice: the whole run, and net of a run that
# reads the same frames without blending. Usage: bash bench/ffmpeg_blend.sh [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-600}
build=${SORM_BENCH_BUILD:-build/release}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The frames of bench_frame() (bench/bench_util.h), seeds 1 and 2, as raw BGRA.
python3 - "$tmp" <<'PY'
import sys
w, h = 1280, 720
for seed, name in ((1, "a"), (2, "b")):
    s = seed
    out = bytearray(w * h * 4)
    o = 0
    for y in range(h):
        gy = y * 255 // h
        for x in range(w):
            s = (s * 214013 + 2531011) & 0xFFFFFFFF
            n = (s >> 16) & 31
            out[o] = (x ^ y) & 255
            out[o + 1] = (gy + n) & 255
            out[o + 2] = (x * 255 // w + n) & 255
            out[o + 3] = 0
            o += 4
    open(f"{sys.argv[1]}/{name}.bgra", "wb").write(out)
PY

# Planar RGB with alpha once, so the timed runs convert nothing.
for n in a b; do
  ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1280x720 -i "$tmp/$n.bgra" \
    -f rawvideo -pix_fmt gbrap "$tmp/$n.gbrap"
done

cpu_of() {  # runs ffmpeg with -benchmark; prints user + system seconds
  ffmpeg -hide_banner -nostdin -benchmark -threads 1 -filter_threads 1 \
    -filter_complex_threads 1 \
    -stream_loop $((frames - 1)) -f rawvideo -pix_fmt gbrap -s 1280x720 -i "$tmp/a.gbrap" \
    -stream_loop $((frames - 1)) -f rawvideo -pix_fmt gbrap -s 1280x720 -i "$tmp/b.gbrap" \
    -filter_complex "$1" -f null - 2>&1 |
    sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s.*/\1 \2/p' | awk '{print $1 + $2}'
}
blend=$(cpu_of "[0][1]blend=all_mode=normal:all_opacity=0.5")
plain=$(cpu_of "[0]null;[1]nullsink")

cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF -DSORM_BENCH=ON >/dev/null
ninja -C "$build" -j "${SORM_JOBS:-$(nproc)}" sorm_bench >/dev/null
(cd "$build" && ./bench/sorm_bench --benchmark_format=json --benchmark_min_time=0.2 \
  --benchmark_filter='BM_xfade_mode|BM_memcpy' >"$tmp/ours.json")

python3 - "$tmp/ours.json" "$frames" "$blend" "$plain" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
frames, blend, plain = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
ff = frames / blend if blend > 0 else float("nan")
net = frames / (blend - plain) if blend > plain else float("nan")
def per_cpu_s(r):
    scale = {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}[r.get("time_unit", "ns")]
    return scale / r["cpu_time"]
memcpy = next(per_cpu_s(r) for r in runs if "memcpy" in r["name"])
print(f"FFmpeg blend normal 0.5, one thread: {ff:9.1f} frames/CPU-s whole run, "
      f"{net:9.1f} net of reading")
print(f"memcpy of one frame:                 {memcpy:9.1f} frames/CPU-s")
print(f"{'mode':12} {'frames/CPU-s':>13} {'x memcpy':>9} {'x FFmpeg':>9} {'x FFmpeg net':>13}")
for r in runs:
    if not r["name"].startswith("BM_xfade_mode"):
        continue
    f = per_cpu_s(r)
    print(f"{r.get('label', r['name']):12} {f:13.1f} {f / memcpy:9.3f} {f / ff:9.2f} {f / net:13.2f}")
PY
