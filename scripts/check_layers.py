#!/usr/bin/env python3
"""Include-layer check: a folder includes only folders of its own layer or below.

Reads the #include lines of every source file and fails, naming file, line and include,
when a file includes a folder above its layer, or a device library's header outside
platform/. New folders get their floor in LAYERS.
"""
import os
import re
import sys

# Bottom up. Folders of one floor may include each other; a floor of two folders says why.
LAYERS = [
    ["platform"],
    ["core"],
    ["gfx"],
    # The GUI toolkit: text screen, widgets, windows, panel frames. It knows no subsystem.
    ["gui"],
    # The rows' protocol: the source host renders the rows the mixer mixes and gives every row
    # the mixer's pointer, so the two stay mutual.
    ["mixer", "sources/host"],
    ["posteffects"],
    # The GL output pass and the demo scene share the GL context.
    ["glout", "scene"],
    ["sources/media", "sources/generative", "sources/pictures", "sources/scenes",
     "sources/productions"],
    ["control"],
    ["tools"],
    # The table of sources and tools names every source and tool procedure.
    ["sources/table"],
    # The operator console: the panels and pages that drive the subsystems.
    ["console"],
    ["app"],
    # Content generators and the pack builder run at build time, above the engine.
    ["data", "packtool"],
    # Tests, benchmarks and fuzz harnesses reach every layer.
    ["tests", "bench", "fuzz"],
]

# System headers only platform/ includes. GL's drawing API may be used where the drawing is
# written in OpenGL: the output pass, the demo scene and the sources that draw with GL.
DEVICE_HEADERS = ("SDL", "libavformat/", "libavcodec/", "libavutil/", "libswscale/",
                  "libswresample/", "alsa/", "linux/videodev2.h", "EGL/", "sys/socket.h",
                  "netinet/", "arpa/inet.h", "nlohmann/")
GL_HEADERS = ("GL/",)
GL_FOLDERS = ("platform", "glout", "scene", "sources/")

SOURCE_EXT = (".cpp", ".h", ".c", ".hpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def floor_of(path, floors):
    best = None
    for folder in floors:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main(root):
    floors = {folder: i for i, layer in enumerate(LAYERS) for folder in layer}
    top = {f.split("/")[0] for f in floors}
    errors = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames
                       if not d.startswith(".") and not (rel_dir == "." and d.startswith("build"))]
        for name in filenames:
            if not name.endswith(SOURCE_EXT):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            own = floor_of(rel, floors)
            if own is None:
                if rel.split(os.sep)[0] in top or os.sep in rel:
                    errors.append(f"{rel}: folder has no layer (add it to LAYERS in "
                                  f"scripts/check_layers.py)")
                continue
            with open(os.path.join(root, rel), errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, inc = m.groups()
                    if kind == "<" or not floor_of(inc, floors):
                        if own != "platform" and floors[own] < floors["tests"] \
                                and inc.startswith(DEVICE_HEADERS):
                            errors.append(f"{rel}:{lineno}: includes <{inc}>, a device "
                                          f"library only platform/ includes")
                        if inc.startswith(GL_HEADERS) and floors[own] < floors["tests"] \
                                and not own.startswith(GL_FOLDERS):
                            errors.append(f"{rel}:{lineno}: includes <{inc}>, GL drawing "
                                          f"outside the folders that draw with GL")
                        continue
                    target = floor_of(inc, floors)
                    if floors[target] > floors[own]:
                        errors.append(f"{rel}:{lineno}: includes \"{inc}\": {target}/ is "
                                      f"above {own}/")
    for e in errors:
        print(e)
    if errors:
        print(f"include layers: {len(errors)} fault(s)")
        return 1
    print("include layers: ok")
    return 0


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)))
