#!/usr/bin/env bash
# Builds the release benchmarks and prints each one's setting (its label), frames per second,
# milliseconds a frame and share of a plain memcpy of the same 1280x720 frame measured in the
# same run (the frames/s of the benchmark as a percentage of memcpy's).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORM_BENCH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF -DSORM_BENCH=ON >/dev/null
ninja -C "$build" -j "$(nproc)" sorm_bench sorm_data_pack >/dev/null
out=$(mktemp)
# The results go to their own file: some benchmarks print their own lines (model loading,
# shader logs) on stdout, which would break the JSON there.
(cd "$build" && ./bench/sorm_bench --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_min_time=0.2 "$@" >/dev/null)
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
base = next((r["fps"] for r in runs if "memcpy" in r["name"] and "fps" in r), None)
print(f"{'benchmark':60} {'setting':24} {'frames/s':>10} {'ms/frame':>9} {'% memcpy':>9}")
for r in runs:
    if "fps" not in r:
        continue
    share = f"{100 * r['fps'] / base:9.3f}" if base else "        -"
    ms = 1000.0 / r["fps"] if r["fps"] else float("inf")
    print(f"{r['name']:60} {r.get('label', '')[:24]:24} {r['fps']:10.1f} {ms:9.3f} {share}")
PY
rm -f "$out"
