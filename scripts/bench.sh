#!/usr/bin/env bash
# Builds the release benchmarks and prints each one's setting (its label), frames per second,
# milliseconds a frame and share of a plain memcpy of the same 1280x720 frame measured in the
# same run (the frames/s of the benchmark as a percentage of memcpy's).
# `scripts/bench.sh worst [args]` runs only the post-effects at their costliest settings and
# prints one row per effect: the candidate setting that took longest, its ms a frame and share
# of memcpy, marked where it misses 8 ms a frame. `scripts/bench.sh sources [args]` does the same
# for the sources (one tick and render of a row a frame), one row per source.
set -euo pipefail
mode=all
if [[ "${1:-}" == worst ]]; then
  mode=worst
  shift
  set -- --benchmark_filter='BM_memcpy_frame_1280x720|BM_pe_worst/' "$@"
elif [[ "${1:-}" == sources ]]; then
  mode=sources
  shift
  # Each candidate briefly: the whole table in a few minutes.
  set -- --benchmark_filter='BM_memcpy_frame_1280x720|BM_src_worst/' --benchmark_min_time=0.05 "$@"
fi
cd "$(dirname "$0")/.."
build=${SORM_BENCH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF -DSORM_BENCH=ON >/dev/null
ninja -C "$build" -j "${SORM_BENCH_JOBS:-$(nproc)}" sorm_bench sorm_data_pack >/dev/null
out=$(mktemp)
# The results go to their own file: some benchmarks print their own lines (model loading,
# shader logs) on stdout, which would break the JSON there.
(cd "$build" && ./bench/sorm_bench --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_min_time=0.2 "$@" >/dev/null)
python3 - "$out" "$mode" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
base = next((r["fps"] for r in runs if "memcpy" in r["name"] and "fps" in r), None)
if sys.argv[2] in ("worst", "sources"):
    prefix, what = ("BM_pe_worst/", "effect") if sys.argv[2] == "worst" else ("BM_src_worst/", "source")
    worst = {}
    for r in runs:
        if not r["name"].startswith(prefix) or "fps" not in r or not r["fps"]:
            continue
        effect, _, setting = r.get("label", "").partition(" | ")
        ms = 1000.0 / r["fps"]
        if sys.argv[2] == "sources":
            # The case's name, to run it alone (--benchmark_filter) or under a profiler.
            setting += f"  ({r['name']})"
        if effect not in worst or ms > worst[effect][1]:
            worst[effect] = (setting, ms, r["fps"])
    memcpy_ms = f"{1000.0 / base:.3f} ms" if base else "-"
    print(f"memcpy of the 1280x720 frame: {memcpy_ms}")
    # A source's setting can be long (lines and content): it comes last, whole.
    wide = sys.argv[2] == "sources"
    if wide:
        print(f"{what:14} {'ms/frame':>9} {'% memcpy':>9} {'':11} costliest setting")
    else:
        print(f"{what:20} {'costliest setting':72} {'ms/frame':>9} {'% memcpy':>9}")
    for effect, (setting, ms, fps) in sorted(worst.items(), key=lambda kv: -kv[1][1]):
        share = f"{100 * fps / base:9.3f}" if base else "        -"
        mark = "  over 8 ms" if ms > 8.0 else ""
        if wide:
            print(f"{effect:14} {ms:9.3f} {share} {mark:11} {setting}")
        else:
            print(f"{effect:20} {setting[:72]:72} {ms:9.3f} {share}{mark}")
    # Whatever could not run here says why rather than drop out of the table.
    skipped = {}
    for r in runs:
        if r["name"].startswith(prefix) and r.get("error_occurred"):
            skipped.setdefault(r["name"].split("/")[1], r.get("error_message", ""))
    for name, why in sorted(skipped.items()):
        if name not in worst:
            print(f"{name:20} not run: {why}")
    sys.exit(0)
print(f"{'benchmark':60} {'setting':24} {'frames/s':>10} {'ms/frame':>9} {'% memcpy':>9}")
for r in runs:
    if "fps" not in r:
        continue
    share = f"{100 * r['fps'] / base:9.3f}" if base else "        -"
    ms = 1000.0 / r["fps"] if r["fps"] else float("inf")
    print(f"{r['name']:60} {r.get('label', '')[:24]:24} {r['fps']:10.1f} {ms:9.3f} {share}")
PY
rm -f "$out"
