#!/usr/bin/env bash
# Builds the release benchmarks and prints each one's frames per second and its ratio to a
# plain memcpy of the same 1280x720 frame measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORM_BENCH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF -DSORM_BENCH=ON >/dev/null
ninja -C "$build" -j "$(nproc)" sorm_bench sorm_data_pack >/dev/null
out=$(mktemp)
(cd "$build" && ./bench/sorm_bench --benchmark_format=json --benchmark_min_time=0.2 "$@" >"$out")
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
base = next((r["fps"] for r in runs if "memcpy" in r["name"] and "fps" in r), None)
print(f"{'benchmark':60} {'frames/s':>12} {'x memcpy':>10}")
for r in runs:
    if "fps" not in r:
        continue
    ratio = f"{r['fps'] / base:10.3f}" if base else "         -"
    print(f"{r['name']:60} {r['fps']:12.1f} {ratio}")
PY
rm -f "$out"
