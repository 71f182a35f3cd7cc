#!/usr/bin/env python3
"""Runs the built-in show headless on a release engine and prints, per minute of show time, the
frames and frames/s, then the peak resident memory with its largest holders by mapping and each
thread's CPU time. Nothing in the engine is changed for it: the frame count and the engine time
are read from the running process (/proc/PID/mem at the addresses `nm` gives), twice a second.

  scripts/show_fps.py [--res 3840x2160] [--cpus 0,1] [--export] [--seconds N] [--build DIR]

Without --export the engine runs with "fps_max=0" (no limit, show time follows the clock);
with it, "saveavi fps_video=25 fps_nolimit" into the run folder (removed afterwards)."""
import argparse, collections, os, re, shutil, signal, subprocess, sys, tempfile, time

ap = argparse.ArgumentParser()
ap.add_argument("--build", default="build/release")
ap.add_argument("--res", default="1280x720")
ap.add_argument("--cpus", default="")
ap.add_argument("--export", action="store_true")
ap.add_argument("--seconds", type=float, default=0, help="stop after this much wall time")
ap.add_argument("--ini", action="append", default=[], help="more ini lines")
ap.add_argument("--top", type=int, default=14, help="mappings listed")
ap.add_argument("--nice", type=int, default=None, help="run under nice -n N (root: below 0)")
ap.add_argument("--group-nice", type=int, default=None,
                help="the run gets a scheduler group of its own with this nice value (root: -20 .. 19); on a "
                     "shared machine it takes the cores from other sessions for the run")
ap.add_argument("--keep", action="store_true", help="keep the run folder")
args = ap.parse_args()

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(os.path.join(root, args.build) if not os.path.isabs(args.build) else args.build)
exe = os.path.join(build, "sormandelix")
w, h = args.res.split("x")

syms = {}
for line in subprocess.run(["nm", exe], capture_output=True, text=True).stdout.splitlines():
    p = line.split()
    if len(p) == 3 and p[2] in ("eng_frame_count", "eng_time_ms"):
        syms[p[2]] = int(p[0], 16)
if len(syms) != 2:
    sys.exit("no eng_frame_count / eng_time_ms symbols in " + exe)

run = tempfile.mkdtemp(prefix="show-fps-", dir=build)
for f in ("sormandelix.dat", "dat", "bios", "hd.img", "Dos6.22.img"):
    if os.path.exists(os.path.join(build, f)):
        os.symlink(os.path.join(build, f), os.path.join(run, f))
ini = ["log", f"res_x={w}", f"res_y={h}"]
ini += ["saveavi", "fps_video=25", "fps_nolimit", "avi_dir=avi"] if args.export else ["fps_max=0"]
ini += args.ini
open(os.path.join(run, "sormandelix.ini"), "w").write("\n".join(ini) + "\n")
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", XDG_RUNTIME_DIR=run)
env.pop("DISPLAY", None)
env.pop("WAYLAND_DISPLAY", None)
cmd = (["nice", "-n", str(args.nice)] if args.nice is not None else [])
cmd += (["taskset", "-c", args.cpus] if args.cpus else []) + [exe, "fs"]
log = open(os.path.join(run, "run.log"), "w")
proc = subprocess.Popen(cmd, cwd=run, env=env, stdout=log, stderr=subprocess.STDOUT,
                        start_new_session=args.group_nice is not None)
pid = proc.pid
if args.group_nice is not None:
    with open(f"/proc/{pid}/autogroup", "w") as f:
        f.write(str(args.group_nice))


def base():
    for line in open(f"/proc/{pid}/maps"):
        p = line.split()
        if len(p) >= 6 and p[5] == exe and int(p[2], 16) == 0:
            return int(p[0].split("-")[0], 16)
    return None


def read_i32(mem, addr):
    mem.seek(addr)
    return int.from_bytes(mem.read(4), "little", signed=True)


def smaps():
    """Resident kB by mapping: file path, [heap], [stack], or anonymous grouped by size."""
    out = collections.Counter()
    name = None
    try:
        for line in open(f"/proc/{pid}/smaps"):
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                p = line.split(None, 5)
                lo, hi = (int(x, 16) for x in p[0].split("-"))
                name = p[5].strip() if len(p) > 5 and p[5].strip() else f"anon {(hi - lo) >> 20} MB"
            elif line.startswith("Rss:"):
                out[name] += int(line.split()[1])
    except OSError:
        pass
    return out


def threads():
    t = {}
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                comm = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
                st = open(f"/proc/{pid}/task/{tid}/stat").read().rsplit(")", 1)[1].split()
                t[int(tid)] = (comm, (int(st[11]) + int(st[12])) / os.sysconf("SC_CLK_TCK"))
            except OSError:
                pass
    except OSError:
        pass
    return t


samples = []  # (wall, frames, show_ms)
peak_rss, peak_map, cpu = 0, None, {}
t0 = time.time()
start_wall = None
mem = None
b = None
last_smaps = 0
while proc.poll() is None:
    time.sleep(0.5)
    try:
        if b is None:
            b = base()
            if b is not None:
                mem = open(f"/proc/{pid}/mem", "rb", buffering=0)
        if mem is None:
            continue
        frames = read_i32(mem, b + syms["eng_frame_count"])
        show = read_i32(mem, b + syms["eng_time_ms"])
        now = time.time()
        if frames > 0:
            samples.append((now, frames, show))
        rss = 0
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
        if rss > peak_rss and now - last_smaps > 2:
            peak_rss, peak_map, last_smaps = rss, smaps(), now
        for tid, v in threads().items():
            cpu[tid] = v
    except (OSError, ValueError):
        pass
    if args.seconds and samples and now - samples[0][0] > args.seconds:
        proc.send_signal(signal.SIGINT)
        args.seconds = 0
proc.wait()
hwm = 0
text = open(os.path.join(run, "run.log"), errors="replace").read()
m = re.findall(r"average fps: ([0-9.]+)", text)
mm = re.findall(r"memory usage: (\d+) MB", text)

print(f"{args.res}{' export' if args.export else ' fps_max=0'}{' cores ' + args.cpus if args.cpus else ''}: "
      f"status {proc.returncode}, engine's average fps {m[-1] if m else '-'}, "
      f"engine's own count {mm[-1] if mm else '-'} MB")
if samples:
    per = collections.OrderedDict()
    prev = samples[0]
    for s in samples[1:]:
        minute = prev[2] // 60000
        f, wt = per.get(minute, (0, 0.0))
        per[minute] = (f + s[1] - prev[1], wt + s[0] - prev[0])
        prev = s
    for minute, (f, wt) in per.items():
        print(f"  minute {minute + 1}: {f:6d} frames in {wt:6.1f} s = {f / wt if wt else 0:6.1f} frames/s")
    tf = samples[-1][1] - samples[0][1]
    tw = samples[-1][0] - samples[0][0]
    print(f"  whole run: {tf} frames in {tw:.1f} s = {tf / tw if tw else 0:.1f} frames/s, show time {samples[-1][2] / 1000:.1f} s")
print(f"peak resident (sampled): {peak_rss // 1024} MB; largest holders then:")
if peak_map:
    for name, kb in peak_map.most_common(args.top):
        print(f"  {kb // 1024:6d} MB  {name}")
    anon = sum(v for k, v in peak_map.items() if k.startswith("anon") or k == "[heap]")
    files = sum(v for k, v in peak_map.items() if k.startswith("/"))
    print(f"  anonymous + heap {anon // 1024} MB, files {files // 1024} MB")
print("CPU seconds by thread name:")
by = collections.Counter()
for comm, s in cpu.values():
    by[re.sub(r"\d+$", "#", comm)] += s
for comm, s in by.most_common(8):
    print(f"  {s:8.1f}  {comm}")
print("CPU seconds of the busiest threads (thread ids in start order):")
for tid, (comm, s) in sorted(cpu.items(), key=lambda kv: -kv[1][1])[:10]:
    print(f"  {s:8.1f}  {tid} {comm}")
if args.keep:
    print("run folder:", run)
else:
    shutil.rmtree(run, ignore_errors=True)
