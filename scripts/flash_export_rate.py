#!/usr/bin/env python3
"""Exports the same short show headless on a release engine twice, in one run: first with a Flash
row (the demo movie of bank 1 key A in row 1, the row fader 1 shows alone), then with a plain
source in its place, and prints the frames a second of each. Nothing in the engine is changed for
it: the exported frame count is read from the running process (/proc/PID/mem at the address `nm`
gives), ten times a second, from the export's first second of show time on.

  scripts/flash_export_rate.py [--build DIR] [--res 320x180] [--cpus 2,3] [--seconds 40]
                               [--plain noise] [--keep]"""
import argparse, os, shutil, signal, subprocess, sys, threading, time

import engine_probe

ap = argparse.ArgumentParser()
ap.add_argument("--build", default="build/release")
ap.add_argument("--res", default="320x180")
ap.add_argument("--cpus", default="")
ap.add_argument("--seconds", type=float, default=40, help="show seconds exported")
ap.add_argument("--plain", default="noise", help="the source that takes the Flash row's place")
ap.add_argument("--exe", default="", help="another engine binary to run with the build's data")
ap.add_argument("--keep", action="store_true", help="keep the run folders")
args = ap.parse_args()

build, exe = engine_probe.engine(args)
w, h = args.res.split("x")
sym = engine_probe.symbol(exe, "eng_video_frames")


def export(source):
    """Frames a second of the export with `source` in row 1, from its 25th frame to its end."""
    run = engine_probe.run_folder(build, "flash-rate-", ("ruffle",))
    ctl = ["00:00:00.000,start", "00:00:00.000,mixer,cross_fade,255", f"00:00:00.040,source,up,{source}"]
    if source == "swfplay":
        ctl += ["00:00:00.080,key_down,up,1", "00:00:00.120,key_down,up,a"]
    ctl.append(engine_probe.stamp(int(args.seconds * 1000)) + ",end")
    open(os.path.join(run, "rate.ctl"), "w").write("\n".join(ctl) + "\n")
    # Unlimited, as an export is made: the live frame limit (fps_max) would cap both at 60.
    ini = ["log", f"res_x={w}", f"res_y={h}", "nosound", "saveavi", "fps_nolimit", "fps_video=25", "avi_dir=avi",
           f"replay={os.path.join(run, 'rate.ctl')}", "timeline=", "timeline_music=", f"source_{source}"]
    proc, log_path = engine_probe.start(exe, run, ini, args.cpus)

    addr = None
    while addr is None and proc.poll() is None:
        try:
            b = engine_probe.image_base(proc.pid, exe)
            addr = b + sym if b is not None else None
        except OSError:
            pass
        time.sleep(0.05)
    samples = []
    try:
        with open(f"/proc/{proc.pid}/mem", "rb", buffering=0) as mem:
            while proc.poll() is None:
                mem.seek(addr)
                samples.append((time.time(), int.from_bytes(mem.read(4), "little", signed=True)))
                time.sleep(0.1)
    except OSError:
        pass
    try:
        proc.wait(timeout=600)
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGINT)
        proc.wait()
    s = [x for x in samples if x[1] >= 25]
    if not args.keep:
        shutil.rmtree(run, ignore_errors=True)
    else:
        print("run folder: " + run)
    if len(s) < 2 or s[-1][0] <= s[0][0]:
        return 0.0, 0
    return (s[-1][1] - s[0][1]) / (s[-1][0] - s[0][0]), s[-1][1]


print(f"engine {exe} at {args.res}" + (f" on cores {args.cpus}" if args.cpus else "") +
      f"; load average {os.getloadavg()[0]:.2f}")
for name, source in (("Flash row", "swfplay"), ("plain source (" + args.plain + ")", args.plain)):
    rate, frames = export(source)
    print(f"{name}: {rate:.1f} frames/s ({frames} frames exported)")
