#!/usr/bin/env bash
# The reviewer's check of the built-in show, end to end, on the release engine:
#  1. headless export at 1280x720 with "fps_nolimit": the show ends itself; the split AVI files
#     hold the show's length x 25 frames (within one), 1280x720 at 25 frames/s by ffprobe; the
#     log has no ERROR / WARNING / "!!" line beyond the absent-device lines; each solo stretch of
#     the plan has a lit middle frame unlike every other's; the maker-logo stretch comes before
#     the end; per minute: scene changes, hue sectors and the span of mean luma;
#  2. a second export gives the same per-frame hashes (only the hash lists are kept);
#  3. 90 s of "win" on a virtual screen: shots at 30, 60 and 90 s lit and all different; SIGINT
#     ends it cleanly.
# It prints the figures of the run: absent-device lines, disk, time, export and windowed
# frames/s, resident memory, start-up time. Exit status 0 when every check holds.
#
# Environment: SORM_CHECK_BUILD (build folder, default build/release), SORM_CHECK_CPUS (cores
# for the exports, e.g. "0,1"; default all), SORM_CHECK_SKIP_WINDOW=1 (leave out part 3),
# SORM_CHECK_SKIP_SECOND=1 (leave out part 2), SORM_SHOW_MS (show length, default 116 bars at
# 132 beats a minute).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SORM_CHECK_BUILD:-build/release}
show_ms=${SORM_SHOW_MS:-$((116 * 4 * 60000 / 132))}
cpus=${SORM_CHECK_CPUS:-}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
figure() { echo "FIGURE $*"; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DSORM_KIND=release -DSORM_TESTS=OFF || exit 1
fi
ninja -C "$build" -j "$(nproc)" sormandelix sorm_data_pack || exit 1
build=$(cd "$build" && pwd)
plan="$build/dat/show_plan.txt"

work="$build/show-check"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# A run folder beside the pack and the loose files, with the given ini lines.
make_run() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  ln -sfn "$build/sormandelix.dat" "$dir/sormandelix.dat"
  ln -sfn "$build/dat" "$dir/dat"
  for f in bios hd.img Dos6.22.img; do [ -e "$build/$f" ] && ln -sfn "$build/$f" "$dir/$f"; done
  printf '%s\n' "$@" > "$dir/sormandelix.ini"
}

frame_bytes=$((1280 * 720 * 3 + 24))
show_frames=$(((show_ms * 25 + 500) / 1000))
need=$((show_frames * frame_bytes))
avail=$(df -B1 --output=avail "$work" | tail -1 | tr -d ' ')
figure "disk needed for one export: $((need / 1000000)) MB, free: $((avail / 1000000)) MB"
if [ "$avail" -lt "$need" ]; then
  echo "not enough disk in $work for the export ($((need / 1000000)) MB needed)" >&2
  exit 1
fi

# Runs the headless export in $1; sets run_status, run_seconds, startup_seconds.
export_show() {
  local dir=$1
  make_run "$dir" log saveavi fps_video=25 fps_nolimit avi_dir=avi
  (
    cd "$dir" || exit 1
    local t0 t1 ts
    t0=$(date +%s.%N)
    : > run.log
    local prefix=()
    [ -n "$cpus" ] && prefix=(taskset -c "$cpus")
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
      "${prefix[@]}" "$build/sormandelix" fs > run.log 2>&1 &
    local pid=$! ts="" stopped="" hwm=0 v
    # Start-up ends where the frame loop starts.
    while kill -0 "$pid" 2> /dev/null; do
      if [ -z "$ts" ] && grep -q "inner loop start" run.log; then ts=$(date +%s.%N); fi
      # A show that runs past its length (no "end") is stopped there.
      if [ -z "$stopped" ] && [ -d avi ] &&
        [ "$(du -cb avi | tail -1 | cut -f1)" -gt $(((show_frames + 50) * frame_bytes)) ]; then
        echo "the show did not end itself: stopped past its length" >> notes.txt
        kill -INT "$pid"
        stopped=1
      fi
      # The peak resident memory, read while the process lives.
      v=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2> /dev/null)
      [ -n "$v" ] && [ "$v" -gt "$hwm" ] && hwm=$v
      sleep 0.2
    done
    echo "RSS_KB $hwm" > time.txt
    wait "$pid"
    echo "$?" > status.txt
    t1=$(date +%s.%N)
    [ -z "$ts" ] && ts=$t1
    echo "$(echo "$t1 - $t0" | bc)" > seconds.txt
    echo "$(echo "$ts - $t0" | bc)" > startup.txt
  )
  run_status=$(cat "$dir/status.txt")
  run_seconds=$(cat "$dir/seconds.txt")
  startup_seconds=$(cat "$dir/startup.txt")
}

# The AVI files of $1 in order, as an ffmpeg concat list.
avi_list() {
  local dir=$1
  : > "$dir/avi_list.txt"
  for f in "$dir"/avi/*.avi; do echo "file '$f'" >> "$dir/avi_list.txt"; done
}

# Lines saying a device this machine lacks is absent (MIDI ports, camera, joystick, sound card).
absent_pattern='no midi|midi (input|output) .*not found|camera|capture.*(no |not |absent)|joystick|v4l|no (audio|sound) device|alsa'

echo "== export 1"
export_show "$work/run1"
r1="$work/run1"
figure "export time: $run_seconds s, start-up: $startup_seconds s, status $run_status"
figure "$(cat "$r1/time.txt" | grep RSS_KB | awk '{printf "resident memory: %d MB", $2 / 1024}')"
figure "export frames/s: $(grep -o 'average fps: [0-9.]*' "$r1/run.log" | tail -1 | awk '{print $3}')"
[ "$run_status" = 0 ] || fail "the export ended with status $run_status"
if [ -f "$r1/notes.txt" ]; then fail "$(cat "$r1/notes.txt")"; else pass "the show ended itself"; fi
echo "absent-device lines:"
grep -iE "$absent_pattern" "$r1/run.log" | sort | uniq -c | sed 's/^/  /'
bad=$(grep -E 'ERROR|WARNING|!!' "$r1/run.log" | grep -viE "$absent_pattern")
if [ -n "$bad" ]; then
  fail "log lines beyond the absent devices:"
  echo "$bad" | sort | uniq -c | head -40 | sed 's/^/  /'
else
  pass "no ERROR / WARNING / !! line beyond the absent devices"
fi

# Files: size, rate, frame count.
total=0
shopt -s nullglob
files=("$r1"/avi/*.avi)
[ ${#files[@]} -gt 0 ] || fail "no AVI was written"
for f in "${files[@]}"; do
  info=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=width,height,r_frame_rate,nb_read_packets -of csv=p=0 "$f")
  IFS=, read -r w h rate n <<< "$info"
  echo "  $(basename "$f"): ${w}x${h} ${rate} ${n} frames"
  [ "$w" = 1280 ] && [ "$h" = 720 ] || fail "$(basename "$f") is ${w}x${h}"
  [ "$rate" = 25/1 ] || fail "$(basename "$f") plays at $rate"
  total=$((total + n))
done
diff=$((total - show_frames))
if [ "${diff#-}" -le 1 ]; then
  pass "$total frames for a show of $show_ms ms ($show_frames)"
else
  fail "$total frames for a show of $show_ms ms ($show_frames expected, within one)"
fi

# One pass over the export: per-frame hashes, scene scores, one-second samples.
avi_list "$r1"
ffmpeg -v error -f concat -safe 0 -i "$r1/avi_list.txt" -filter_complex \
  "[0:v]split=2[a][b];[a]select='gt(scene,0.3)',metadata=print:file=$r1/scenes.txt,nullsink;[b]select='not(mod(n\,25))',signalstats,metadata=print:file=$r1/stats.txt,nullsink" \
  -map 0:v -f framemd5 "$r1/framemd5.txt" || fail "ffmpeg could not read the export"
python3 - "$r1/scenes.txt" "$r1/stats.txt" << 'EOF' || failures=$((failures + 1))
import re, sys
def frames(path):
    out, cur = [], None
    for line in open(path):
        m = re.search(r"pts_time:([0-9.]+)", line)
        if m:
            cur = {"t": float(m.group(1))}
            out.append(cur)
        elif "=" in line and cur is not None:
            k, v = line.strip().split("=", 1)
            cur[k.split(".")[-1]] = float(v)
    return out
scenes, stats = frames(sys.argv[1]), frames(sys.argv[2])
minutes = int(max([s["t"] for s in stats] + [0]) // 60) + 1
bad = 0
for m in range(minutes):
    cuts = sum(1 for s in scenes if m * 60 <= s["t"] < (m + 1) * 60)
    ss = [s for s in stats if m * 60 <= s["t"] < (m + 1) * 60]
    sectors = {int(s["HUEAVG"] // 30) % 12 for s in ss if s["SATAVG"] >= 16}
    ys = [s["YAVG"] for s in ss]
    span = max(ys) - min(ys) if ys else 0
    ok = cuts >= 6 and len(sectors) >= 5 and span >= 80
    bad += not ok
    print(f"FIGURE minute {m + 1}: {cuts} scene changes, {len(sectors)} hue sectors, "
          f"YAVG {min(ys) if ys else 0:.0f}..{max(ys) if ys else 0:.0f} (span {span:.0f})"
          + ("" if ok else "  <- below 6 / 5 / 80"))
print(f"FIGURE whole show: {len(scenes)} scene changes")
if bad:
    print(f"FAIL: {bad} minute(s) below the looks")
sys.exit(1 if bad else 0)
EOF

# Solo stretches: the middle frame of each, lit and unlike every other.
if [ -f "$plan" ]; then
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
    -of csv=p=0 "${files[@]}" > "$r1/counts.txt" 2> /dev/null || true
  mkdir -p "$r1/mid"
  logo_before_end=0
  # The plan comes in on descriptor 3: ffprobe and ffmpeg read standard input.
  while IFS=, read -r name row start end <&3; do
    [ -z "$name" ] && continue
    case "$name" in \#*) continue ;; esac
    idx=$(((start + end) / 2 / 40))
    # Which split file holds it, and where.
    first=0
    k=0
    file=""
    for f in "${files[@]}"; do
      n=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$f")
      if [ "$idx" -lt $((first + n)) ]; then
        file=$f
        break
      fi
      first=$((first + n))
      k=$((k + 1))
    done
    png="$r1/mid/$(printf '%02d' "$(ls "$r1/mid" | wc -l)")-$name.png"
    if [ -z "$file" ]; then
      fail "$name: frame $idx lies past the export"
      continue
    fi
    ffmpeg -v error -ss "$(echo "scale=3; ($idx - $first) / 25" | bc)" -i "$file" -frames:v 1 -y "$png"
    mean=$(convert "$png" -colorspace gray -format '%[fx:mean]' info:)
    echo "  $name (row $row, $start..$end ms): frame $idx, mean $mean"
    if [ "$(echo "$mean < 0.03" | bc)" = 1 ]; then fail "$name's middle frame is black"; fi
    if [ "$name" = tolvek ] && [ "$end" -le "$show_ms" ]; then logo_before_end=1; fi
  done 3< "$plan"
  mids=("$r1"/mid/*.png)
  for ((i = 0; i < ${#mids[@]}; i++)); do
    for ((j = i + 1; j < ${#mids[@]}; j++)); do
      rmse=$(compare -metric RMSE "${mids[i]}" "${mids[j]}" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
      if [ "$(echo "${rmse:-0} <= 0.10" | bc -l)" = 1 ]; then
        fail "$(basename "${mids[i]}") and $(basename "${mids[j]}") differ by RMSE $rmse only"
      fi
    done
  done
  [ ${#mids[@]} -gt 0 ] && pass "${#mids[@]} stretch frames checked"
  if [ "$logo_before_end" = 1 ]; then pass "the maker-logo screen shows before the end"; else fail "no maker-logo stretch before the end"; fi
else
  fail "no plan at $plan: the solo stretches and the maker-logo screen are not checked"
fi
# Only the hash lists stay.
rm -rf "$r1/avi" "$r1/mid"

if [ "${SORM_CHECK_SKIP_SECOND:-0}" != 1 ]; then
  echo "== export 2"
  export_show "$work/run2"
  r2="$work/run2"
  avi_list "$r2"
  ffmpeg -v error -f concat -safe 0 -i "$r2/avi_list.txt" -f framemd5 "$r2/framemd5.txt"
  rm -rf "$r2/avi"
  h1=$(grep -v '^#' "$r1/framemd5.txt" | awk -F, '{print $6}')
  h2=$(grep -v '^#' "$r2/framemd5.txt" | awk -F, '{print $6}')
  n1=$(echo "$h1" | wc -l)
  n2=$(echo "$h2" | wc -l)
  n=$((n1 < n2 ? n1 : n2))
  if [ "$(echo "$h1" | head -n "$n")" = "$(echo "$h2" | head -n "$n")" ]; then
    pass "the second export gives the same hashes for its first $n frames"
  else
    first_diff=$(diff <(echo "$h1" | head -n "$n") <(echo "$h2" | head -n "$n") | head -1)
    fail "the second export differs (first: $first_diff)"
  fi
  # Exports stopped past the show's length may differ in length only.
  if [ "$n1" != "$n2" ]; then
    if [ -f "$r1/notes.txt" ] || [ -f "$r2/notes.txt" ]; then
      echo "  the exports hold $n1 and $n2 frames (stopped past the show's length)"
    else
      fail "the exports hold $n1 and $n2 frames"
    fi
  fi
fi

if [ "${SORM_CHECK_SKIP_WINDOW:-0}" != 1 ]; then
  echo "== windowed"
  w="$work/win"
  make_run "$w" log
  cd "$w" || exit 1
  # shellcheck disable=SC2016
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$1" win > run.log 2>&1 &
    pid=$!
    for s in 30 60 90; do
      sleep $((s - ${last:-0}))
      last=$s
      import -window root "shot-$s.png"
    done
    kill -INT $pid
    wait $pid
    echo $? > status.txt
  ' _ "$build/sormandelix"
  status=$(cat status.txt 2> /dev/null || echo none)
  [ "$status" = 0 ] && pass "SIGINT ended the windowed run cleanly" || fail "windowed run ended with status $status"
  for s in 30 60 90; do
    mean=$(convert "shot-$s.png" -colorspace gray -format '%[fx:mean]' info: 2> /dev/null || echo 0)
    echo "  shot at $s s: mean $mean"
    [ "$(echo "$mean < 0.01" | bc)" = 1 ] && fail "the shot at $s s is black"
  done
  for p in "30 60" "30 90" "60 90"; do
    set -- $p
    rmse=$(compare -metric RMSE "shot-$1.png" "shot-$2.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    [ "$(echo "${rmse:-0} > 0" | bc -l)" = 1 ] || fail "the shots at $1 s and $2 s are the same"
  done
  figure "windowed frames/s: $(grep -o 'average fps: [0-9.]*' run.log | tail -1 | awk '{print $3}')"
  cd "$work" || exit 1
fi

echo "== $failures failed check(s)"
[ "$failures" = 0 ]
