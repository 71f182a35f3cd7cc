#!/usr/bin/env python3
"""Link-floor check: every static library of a build uses only symbols of its own floor or below.

The include check sees headers; this sees what the compiled code really calls. For each library
(build/<folder>/libsorm_*.a) it lists the undefined symbols and fails, naming library, symbol and
the library above that defines it, when one is defined only on a higher floor. The floors are
check_layers.py's LAYERS.
Usage: check_links.py <build folder>
"""
import glob
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import LAYERS  # noqa: E402


def symbols(lib, flag):
    out = subprocess.run(["nm", "-C", flag, lib], capture_output=True, text=True).stdout
    syms = set()
    for line in out.splitlines():
        parts = line.split(None, 2) if flag == "--defined-only" else line.split(None, 1)
        if flag == "--defined-only":
            if len(parts) == 3 and parts[1] not in ("U", "w", "v") and parts[1].isupper():
                syms.add(parts[2])
        elif len(parts) == 2 and parts[0] == "U":
            syms.add(parts[1])
    return syms


def main(build):
    engine = [layer for layer in LAYERS if not set(layer) & {"data", "packtool", "tests", "bench", "fuzz"}]
    floors = []
    for layer in engine:
        libs = []
        for folder in layer:
            libs += [p for p in glob.glob(os.path.join(build, folder, "libsorm_*.a"))]
        floors.append(libs)
    # nm runs for every library at once, one per core.
    every = [lib for libs in floors for lib in libs]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        defined = dict(zip(every, pool.map(lambda lib: symbols(lib, "--defined-only"), every)))
        used = dict(zip(every, pool.map(lambda lib: symbols(lib, "-u"), every)))
    errors = []
    below = set()
    for i, libs in enumerate(floors):
        own = set().union(*(defined[lib] for lib in libs)) if libs else set()
        for lib in libs:
            for sym in sorted(used[lib] - own - below):
                for upper in (l for later in floors[i + 1:] for l in later):
                    if sym in defined[upper]:
                        errors.append(f"{os.path.relpath(lib, build)}: uses {sym}, defined above in "
                                      f"{os.path.relpath(upper, build)}")
                        break
        below |= own
    for e in errors:
        print(e)
    if errors:
        print(f"link floors: {len(errors)} fault(s)")
        return 1
    print("link floors: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/test-asan"))
