#!/usr/bin/env bash
# Installs what is missing, checks the include layers and that every header compiles on its own,
# builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test (unit tests and
# the fuzz corpora replays); the threaded tests run once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The system's python3 (installed above) starts at once; a version manager's wrapper first on
# PATH may take seconds a call.
py=python3
if [ -x /usr/bin/python3 ]; then py=/usr/bin/python3; fi
"$py" scripts/check_layers.py
jobs=$(nproc)
# clang compiles the sanitizer builds in about half gcc's time; the release build stays on gcc.
cc=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

build=${SORM_TEST_BUILD:-build/test-asan}
cmake -S . -B "$build" -G Ninja "${cc[@]}" -DSORM_KIND=asan -DSORM_BENCH=OFF -DSORM_TEST_JOBS="$jobs"
# Every header compiles on its own (the batched build hides one that does not). The check runs
# beside the builds and the tests, niced; its result comes at the end. In a session of its own,
# so a run that stops early takes the check's compiler workers with it. (Where the kernel groups
# processes by session, a session takes its even share of the cores whatever its nice value: the
# check moves work earlier, it does not hide it.)
setsid nice -n 19 "$py" scripts/check_headers.py "$build" "$jobs" > "$build/check_headers.log" 2>&1 &
headers_pid=$!
# The ThreadSanitizer build of the engine and the threaded tests starts now too, beside the
# test build: it fills what that build and the tests leave idle (links, waits, the data pack's
# single-threaded generation) and is done when its tests come.
tsan=${SORM_TSAN_BUILD:-build/test-tsan}
cmake -S . -B "$tsan" -G Ninja "${cc[@]}" -DSORM_KIND=tsan -DSORM_BENCH=OFF -DSORM_DATA_FROM="$(cd "$build" && pwd)" >/dev/null
setsid nice -n 19 ninja -C "$tsan" -j "$jobs" test_threads sormandelix > "$tsan/early_build.log" 2>&1 &
tsan_pid=$!
trap 'kill -- -"$headers_pid" -"$tsan_pid" 2>/dev/null || true' EXIT
ninja -C "$build" -j "$jobs"
"$py" scripts/check_links.py "$build"
# No __tls_get_addr tracking: the leak check at exit would walk thread-local blocks of GL
# drivers that were loaded and unloaded again, and crash on them. Freed memory stays with the
# process and large shadow ranges are cleared in place: returning pages to the kernel cost a
# TLB shootdown across the test's threads each time and a page fault on every page reused
# after it (about a seventh of the tests' system time). Neither changes what the checks find.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0:allocator_release_to_os_interval_ms=-1:clear_shadow_mmap_threshold=1073741824}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The Flash tests skip without the player by hand; here a missing player fails them, naming
# the file, so a run that never played a movie is not green.
export SORM_REQUIRE_FLASH_PLAYER=${SORM_REQUIRE_FLASH_PLAYER:-1}
echo "test build done after ${SECONDS} s"
# One test more than cores: the tests that wait on a browser, a window or a clock leave a core
# idle for about a third of the run.
ctest --test-dir "$build" --output-on-failure -j "$((jobs + 1))" --timeout 1800
echo "tests done after ${SECONDS} s"

# The threaded parts (engine runs with render workers, the UI queues, sound, rows on worker
# threads, 3D render slots on four threads, shared text faces), with the test build's data.
# What the early build left (all of it when it stopped on an error, which this one prints).
wait "$tsan_pid" || true
ninja -C "$tsan" -j "$jobs" test_threads sormandelix sorm_data_pack
echo "thread-checked build done after ${SECONDS} s"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir "$tsan" --output-on-failure \
  -j "$((jobs + 1))" --timeout 1800
echo "thread-checked tests done after ${SECONDS} s"

# The header check's result (its log stays in the build folder; a failure is printed).
if ! wait "$headers_pid"; then
  cat "$build/check_headers.log"
  exit 1
fi
