#!/usr/bin/env bash
# Prints the Flash player's figures on this machine: the engine's side (the swfplay render of a
# 1280x720 picture beside a memcpy of the same frame) and the player in its browser (pictures/s
# delivered by one and by four 1280x720 instances, browser start-up and first picture in
# seconds, the browser's memory), on all cores and on two (taskset -c 0,1).
#
#   scripts/flash_figures.sh
#
# Environment: SORM_FIGURES_BUILD (build folder with sorm_bench, default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORM_FIGURES_BUILD:-build/release}
ninja -C "$build" sorm_bench >/dev/null
bench="$build/bench/sorm_bench"
echo "load: $(uptime)"
echo "== engine side"
"$bench" --benchmark_filter='BM_memcpy_frame_1280x720|BM_swfplay_render_1280x720' 2>/dev/null | grep '^BM_'
echo "== the player, all cores"
"$bench" --benchmark_filter='BM_swfplay_browser' 2>/dev/null | grep '^BM_'
echo "== the player, two cores"
taskset -c 0,1 "$bench" --benchmark_filter='BM_swfplay_browser' 2>/dev/null | grep '^BM_'
