#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# every test (unit tests and the fuzz corpora replays); the threaded parts run once more
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# The threaded parts (engine run with its render workers, the UI queues, sound, rows with
# chained post-effect stages, 3D render slots on four threads, shared text faces).
tsan=${SORM_TSAN_BUILD:-build/tsan}
cmake -S . -B "$tsan" -G Ninja -DSORM_KIND=tsan -DSORM_BENCH=OFF
ninja -C "$tsan" -j "$jobs" test_app test_sources test_gfx sormandelix sorm_data_pack
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir "$tsan" --output-on-failure \
  -j "$jobs" --timeout 600 -R '^(EngineRun|UiQueueTest|Sound|Spectrum|EntryProgram|SourceThreads|RenderThreads|VectvidThreads|CaptureThreads|CaptureRun|GeoplayThreads|SliderThreads|PicblurThreads)\.|^TtfTest\.Threads|^ClipPlayer\.RowsOnThreads'


build=${SORM_TEST_BUILD:-build/asan}
cmake -S . -B "$build" -G Ninja -DSORM_KIND=asan -DSORM_BENCH=OFF
ninja -C "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
