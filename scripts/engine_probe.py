"""What the figure scripts share: the release engine they run, a run folder beside its data, the
headless start, and reading a counter out of the running process (/proc/PID/mem at the address
`nm` gives), so nothing in the engine is changed for a figure."""
import os, subprocess, sys, tempfile


def engine(args):
    """The build folder and the engine binary args.build and args.exe name."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(os.path.join(root, args.build) if not os.path.isabs(args.build) else args.build)
    return build, os.path.realpath(args.exe or os.path.join(build, "sormandelix"))


def symbol(exe, name):
    """The address of a global of the engine's, relative to its image; exits when there is none."""
    for line in subprocess.run(["nm", exe], capture_output=True, text=True).stdout.splitlines():
        p = line.split()
        if len(p) == 3 and p[2] == name:
            return int(p[0], 16)
    sys.exit(f"no {name} symbol in {exe}")


def run_folder(build, prefix, also=()):
    """A fresh folder in the build with links to the engine's data (and `also`)."""
    run = tempfile.mkdtemp(prefix=prefix, dir=build)
    for f in ("sormandelix.dat", "dat", "bios", "hd.img", "Dos6.22.img") + tuple(also):
        if os.path.exists(os.path.join(build, f)):
            os.symlink(os.path.join(build, f), os.path.join(run, f))
    return run


def start(exe, run, ini, cpus=""):
    """Starts the engine headless in `run` with the ini lines; its output goes to run.log."""
    open(os.path.join(run, "sormandelix.ini"), "w").write("\n".join(ini) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", XDG_RUNTIME_DIR=run)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    cmd = (["taskset", "-c", cpus] if cpus else []) + [exe, "fs"]
    log_path = os.path.join(run, "run.log")
    return subprocess.Popen(cmd, cwd=run, env=env, stdout=open(log_path, "w"), stderr=subprocess.STDOUT), log_path


def image_base(pid, exe):
    """Where the engine's image is mapped in the process; None until it is."""
    for line in open(f"/proc/{pid}/maps"):
        p = line.split()
        if len(p) >= 6 and p[5] == exe and int(p[2], 16) == 0:
            return int(p[0].split("-")[0], 16)
    return None


def stamp(ms):
    return f"{ms // 3600000:02d}:{ms // 60000 % 60:02d}:{ms // 1000 % 60:02d}.{ms % 1000:03d}"
