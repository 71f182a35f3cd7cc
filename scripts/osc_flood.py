#!/usr/bin/env python3
"""Plays the built-in show headless on a release engine with OSC on, and measures its frame rate
first without OSC, then under a flood of OSC datagrams, in one run; then sends one line and
times how long it takes to play. Nothing in the engine is changed for it: the frame count is read
from the running process (/proc/PID/mem at the address `nm` gives), ten times a second.

  scripts/osc_flood.py [--build DIR] [--res 640x360] [--cpus 0,1] [--quiet 30] [--flood 60]
                       [--rate 2000] [--future 100000] [--gotos] [--nolimit] [--seed 1]
                       [--rss-every 10] [--script FILE] [--ini LINE ...]

The flood: first --future lines "99:00:00.000,nop" (they wait in the record list), then --rate
datagrams a second of mixed lines: mostly "mixer,brightness,<n>", some stamped seconds later than
now, some "goto,+0" (a seek to their own time); with --gotos those seek to random times instead:
back and forward within the show, far into the future, and small steps either way. The figures: frames a second in the quiet part
and under the flood, the longest time between two frames in each, and when the line sent after
the flood was played, and the engine's resident memory as the flood began and ended (with
--rss-every, also every that many seconds of the flood)."""
import argparse, os, random, re, shutil, signal, socket, subprocess, sys, threading, time

import engine_probe

ap = argparse.ArgumentParser()
ap.add_argument("--build", default="build/release")
ap.add_argument("--res", default="640x360")
ap.add_argument("--cpus", default="")
ap.add_argument("--quiet", type=float, default=30, help="seconds without OSC")
ap.add_argument("--flood", type=float, default=60, help="seconds of flood")
ap.add_argument("--rate", type=int, default=2000, help="datagrams a second in the flood")
ap.add_argument("--future", type=int, default=100000, help="lines for 99:00:00.000 sent first")
ap.add_argument("--exe", default="", help="another engine binary to run with the build's data")
ap.add_argument("--keep", action="store_true", help="keep the run folder")
ap.add_argument("--gotos", action="store_true", help="gotos to random times instead of goto,+0")
ap.add_argument("--nolimit", action="store_true", help="no frame-rate cap (fps_nolimit)")
ap.add_argument("--seed", type=int, default=1, help="seed of the flood's random lines")
ap.add_argument("--rss-every", type=float, default=0, help="seconds between memory figures in the flood")
ap.add_argument("--script", default="", help="a replay script of your own instead of the built-in show's")
ap.add_argument("--ini", action="append", default=[], help="an ini line more (source_<name> for a script's sources)")
args = ap.parse_args()

build, exe = engine_probe.engine(args)
w, h = args.res.split("x")
sym = engine_probe.symbol(exe, "eng_frame_count")

run = engine_probe.run_folder(build, "osc-flood-")
ini = ["log", f"res_x={w}", f"res_y={h}", "osc_port=0", "nosound"] + (["fps_nolimit"] if args.nolimit else []) + args.ini
if args.script:
    # The built-in show ends at its end line, which a flood of gotos may well reach.
    script_name = f"flood-{os.getpid()}.ctl"
    shutil.copy(args.script, os.path.join(run, "dat", script_name))
    ini.append("replay=" + script_name)
proc, log_path = engine_probe.start(exe, run, ini, args.cpus)
pid = proc.pid


def log_text():
    try:
        return open(log_path, errors="replace").read()
    except OSError:
        return ""


# The port the engine bound, from its log line.
port = None
t0 = time.time()
while port is None and proc.poll() is None and time.time() - t0 < 300:
    m = re.search(r"> osc < receiving on [^:]+:(\d+)", log_text())
    if m:
        port = int(m.group(1))
    time.sleep(0.2)
if port is None:
    proc.kill()
    sys.exit("the engine named no OSC port; log in " + log_path)


mem = open(f"/proc/{pid}/mem", "rb", buffering=0)
addr = engine_probe.image_base(pid, exe) + sym


def frames():
    mem.seek(addr)
    return int.from_bytes(mem.read(4), "little", signed=True)


def rss_mb():
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def random_goto(rng):
    r = rng.random()
    if r < 0.4:  # within the show, short of its last ten seconds (its end line)
        return "goto," + engine_probe.stamp(rng.randint(0, 200000))
    if r < 0.6:  # far into the future
        return "goto," + engine_probe.stamp(rng.randint(3600000, 99 * 3600000))
    if r < 0.8:
        return f"goto,+{rng.randint(1, 500)}"
    return f"goto,-{rng.randint(1, 5000)}"


# Samples (wall time, frame count) ten times a second, from the first frame on.
samples = []
stop = threading.Event()


def sampler():
    while not stop.is_set() and proc.poll() is None:
        try:
            samples.append((time.time(), frames()))
        except OSError:
            break
        time.sleep(0.1)


threading.Thread(target=sampler, daemon=True).start()
while not samples or samples[-1][1] < 1:
    time.sleep(0.1)

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
head = b"/sormandelix\0\0\0\0"


def send(text):
    try:
        sock.sendto(head + text.encode(), ("127.0.0.1", port))
    except OSError:
        pass


quiet_from = time.time()
time.sleep(args.quiet)
flood_from = time.time()
rss_from = rss_mb()
sent = 0
for _ in range(args.future):
    send("99:00:00.000,nop")
    sent += 1
rng = random.Random(args.seed)
n = 0
rss_marks = []  # (seconds into the flood, MB)
next_rss = 0.0
while time.time() - flood_from < args.flood:
    tick = time.time()
    if args.rss_every > 0 and tick - flood_from >= next_rss:
        rss_marks.append((tick - flood_from, rss_mb()))
        next_rss += args.rss_every
    for _ in range(args.rate // 100):
        r = rng.random()
        if r < 0.9:
            send(f"mixer,brightness,{n % 256}")
        elif r < 0.95:
            send(f"+{rng.randint(1000, 20000)},nop")
        else:
            send(random_goto(rng) if args.gotos else "goto,+0")
        n += 1
    sent += args.rate // 100
    time.sleep(max(0.0, 0.01 - (time.time() - tick)))
flood_end = time.time()
rss_end = rss_mb()
mark = "after the flood " + str(os.getpid())
send("log," + mark)
played_after = None
while time.time() - flood_end < 600 and proc.poll() is None:
    if mark in log_text():
        played_after = time.time() - flood_end
        break
    time.sleep(0.05)
stop.set()
proc.send_signal(signal.SIGINT)
try:
    proc.wait(timeout=60)
except subprocess.TimeoutExpired:
    proc.kill()


def stretch(a, b):
    s = [x for x in samples if a <= x[0] <= b]
    if len(s) < 2:
        return 0.0, 0.0
    rate = (s[-1][1] - s[0][1]) / (s[-1][0] - s[0][0])
    gap, last = 0.0, s[0]
    for x in s[1:]:
        if x[1] != last[1]:
            gap = max(gap, x[0] - last[0])
            last = x
    gap = max(gap, s[-1][0] - last[0])
    return rate, gap


q_rate, q_gap = stretch(quiet_from, flood_from)
f_rate, f_gap = stretch(flood_from, flood_end)
print(f"engine {exe} at {args.res}" + (f" on cores {args.cpus}" if args.cpus else ""))
print(f"without OSC: {q_rate:.1f} frames/s over {flood_from - quiet_from:.0f} s, longest gap {q_gap:.2f} s")
print(f"OSC flood:   {f_rate:.1f} frames/s over {flood_end - flood_from:.0f} s, longest gap {f_gap:.2f} s "
      f"({sent} datagrams: {args.future} for 99:00:00.000, then {args.rate} a second)")
print("line sent after the flood: " + (f"played after {played_after:.2f} s" if played_after is not None
                                       else "not played within 600 s"))
drops = sum(int(x) for x in re.findall(r"! osc: (\d+) datagrams dropped", log_text()))
print(f"datagrams the kernel dropped (logged): {drops}")
print(f"resident memory: {rss_from:.0f} MB as the flood began, {rss_end:.0f} MB as it ended")
if rss_marks:
    print("resident memory in the flood (s: MB): " + ", ".join(f"{t:.0f}: {mb:.0f}" for t, mb in rss_marks))
if args.script:
    os.remove(os.path.join(run, "dat", script_name))
if not args.keep:
    shutil.rmtree(run, ignore_errors=True)
else:
    print("run folder: " + run)
