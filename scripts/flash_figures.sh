#!/usr/bin/env bash
# Prints the Flash player's figures on this machine: the engine's side (the swfplay render of a
# 1280x720 picture beside a memcpy of the same frame) and the player in its browser (pictures/s
# delivered by one and by four 1280x720 instances, browser start-up and first picture in
# seconds, the browser's memory), on all cores and on two; then, on the two cores kept busy by a
# spinning loop each, the rows' own figures: a fresh row's latest movie when one is chosen every
# 2 s while its player starts (against one choice), a movie newly chosen beside three rows
# whose movies fetch a 60 MB file four times a frame at 60 frames/s (against none; five runs
# each: seconds to show, the browser's and the engine's memory), a fresh row's first movie while
# another row's page made ahead warms (against none, and the warm-up's own time), and a
# 10-minute looped show with a Flash row run at the same time as the same show without it (the
# longest frame, the frames of 1 s or more); the large files' turns: two rows' 8 MB files
# asked together beside a row that asks for an 8 or 60 MB file four times a frame (against one
# that asks nothing; five runs of four: seconds to show), and two rows' new 30 MB movies chosen
# together (against one). Asked for alone: three rows of those greedy movies for 10 minutes on
# all cores (the browser's memory at its most, sampled every second, and the pages that passed
# their bound), and five quits after 40 s of them on the two busy cores (seconds, the processes
# left, what the slow ends waited for).
#
#   scripts/flash_figures.sh
#
# Environment: SORM_FIGURES_BUILD (build folder with sorm_bench, default build/release);
# SORM_FIGURES_CORES (the two cores, default 0,1); SORM_FIGURES_PARTS, of "engine", "player",
# "rows", "turns" and "show" (default all; the rows take about ten minutes, the turns twenty,
# the show ten), and "memory" and "quits" (ten minutes, and five).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORM_FIGURES_BUILD:-build/release}
cores=${SORM_FIGURES_CORES:-0,1}
ninja -C "$build" sorm_bench >/dev/null
bench="$build/bench/sorm_bench"
parts=",${SORM_FIGURES_PARTS:-engine,player,rows,turns,show},"
echo "load: $(uptime)"
if [[ $parts == *,engine,* ]]; then
  echo "== engine side"
  "$bench" --benchmark_filter='BM_memcpy_frame_1280x720|BM_swfplay_render_1280x720' 2>/dev/null | grep '^BM_'
fi
if [[ $parts == *,player,* ]]; then
  echo "== the player, all cores"
  "$bench" --benchmark_filter='BM_swfplay_browser' 2>/dev/null | grep '^BM_'
  echo "== the player, two cores ($cores)"
  taskset -c "$cores" "$bench" --benchmark_filter='BM_swfplay_browser' 2>/dev/null | grep '^BM_'
fi
if [[ $parts == *,memory,* ]]; then
  echo "== three greedy rows for 10 minutes, all cores"
  "$bench" --benchmark_filter='BM_swfplay_greedy_rows_memory' 2>/dev/null | grep '^BM_'
fi
[[ $parts == *,rows,* || $parts == *,turns,* || $parts == *,show,* || $parts == *,quits,* ]] || exit 0
# A spinning loop on each of the two cores, for as long as the rows' figures run.
spinners=()
for c in ${cores//,/ }; do
  taskset -c "$c" sh -c 'while :; do :; done' &
  spinners+=($!)
done
trap 'kill "${spinners[@]}" 2>/dev/null' EXIT
if [[ $parts == *,rows,* ]]; then
  echo "== the rows, two busy cores ($cores)"
  taskset -c "$cores" "$bench" \
    --benchmark_filter='BM_swfplay_fresh_row_switched|BM_swfplay_beside_greedy_rows|BM_swfplay_fresh_row_beside_warm_up' \
    2>/dev/null | grep '^BM_'
fi
if [[ $parts == *,turns,* ]]; then
  echo "== large files in turn, two busy cores ($cores)"
  taskset -c "$cores" "$bench" --benchmark_filter='BM_swfplay_large_files_in_turn|BM_swfplay_new_large_movies' \
    2>/dev/null | grep '^BM_'
fi
if [[ $parts == *,quits,* ]]; then
  echo "== quits after three greedy rows, two busy cores ($cores)"
  taskset -c "$cores" "$bench" --benchmark_filter='BM_swfplay_quit_after_greedy_rows' 2>/dev/null | grep '^BM_'
fi
[[ $parts == *,show,* ]] || exit 0
echo "== a looped show with a Flash row and the same show without it, at the same time, two busy cores ($cores)"
# Each in a session of its own, as two engines started apart are.
setsid taskset -c "$cores" "$bench" --benchmark_filter='BM_swfplay_looped_show/flash:1' 2>/dev/null | grep '^BM_' &
with=$!
setsid taskset -c "$cores" "$bench" --benchmark_filter='BM_swfplay_looped_show/flash:0' 2>/dev/null | grep '^BM_' &
without=$!
wait "$with" "$without"
