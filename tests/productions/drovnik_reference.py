#!/usr/bin/python3
"""Places the drovnik scene store's disc scene (0) and the first nodes of the sphere scene (1)
from the written rules alone, for the store test's literals. Needs numpy (Debian's
python3-numpy) for the 69 million single-precision distances of scene 0; sinf and cosf come
from the C library, as the engine's own.

Prints the first 8 nodes of scenes 0 and 1 and node 2047 of scene 0 as C++ initialisers,
then, on standard error, how many of a scene's nodes the far candidates moved and the median
nearest distance of scene 0."""
import ctypes
import math
import sys

import numpy as np

f32 = np.float32
libm = ctypes.CDLL("libm.so.6")
libm.sinf.restype = ctypes.c_float
libm.sinf.argtypes = [ctypes.c_float]
libm.cosf.restype = ctypes.c_float
libm.cosf.argtypes = [ctypes.c_float]

state = 0


def srand(seed):
    global state
    state = seed & 0xFFFFFFFF


def rand():
    global state
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


def angle(r):
    return f32((r % 65536) * 0.00019174759844970703)


def disc_point():
    r1, r2, r3 = rand(), rand(), rand()
    s = f32((r2 % 256) + (r3 % 256))
    rho = f32(s * s)
    th = angle(r1)
    return (f32(rho * f32(libm.sinf(th))), f32(rho * f32(libm.cosf(th))), f32(0.0))


def rotate3d(x, y, z, a1, a2, a3):
    # Turn about y by a2, then about x by a1, then about z by a3; double brackets, float stores.
    s1, c1 = math.sin(float(a1)), math.cos(float(a1))
    s2, c2 = math.sin(float(a2)), math.cos(float(a2))
    s3, c3 = math.sin(float(a3)), math.cos(float(a3))
    x, y, z = float(x), float(y), float(z)
    t2 = float(f32(x * c2 - z * s2))
    t1 = float(f32(x * s2 + z * c2))
    oz = f32(t1 * c1 - y * s1)
    t3 = float(f32(y * c1 + t1 * s1))
    ox = f32(t2 * c3 + t3 * s3)
    oy = f32(t3 * c3 - t2 * s3)
    return (ox, oy, oz)


def sphere_candidate():
    r1, r2, r3, r4 = rand(), rand(), rand(), rand()
    rho = f32(10240 + (r1 % 120))
    return rotate3d(rho, f32(0), f32(0), angle(r2), angle(r3), angle(r4))


def dists(px, py, pz, x, y, z):
    dx = (px - f32(x)).astype(f32)
    dy = (py - f32(y)).astype(f32)
    dz = (pz - f32(z)).astype(f32)
    return np.sqrt((dx * dx + dy * dy) + dz * dz).astype(f32)


def place(count, make):
    px = np.zeros(2048, dtype=f32)
    py = np.zeros(2048, dtype=f32)
    pz = np.zeros(2048, dtype=f32)
    for k in range(count):
        best = f32(-1.0)
        kept = None
        for _ in range(33):
            c = make()
            if k == 0:
                m = f32(7777777.0)
            else:
                d = dists(px[:k], py[:k], pz[:k], *c)
                m = min(f32(7777777.0), f32(np.trunc(d).min()))
            if m > best:
                best = m
                kept = c
        px[k], py[k], pz[k] = kept
    return px, py, pz


def slope(ax, ay, bx, by):
    with np.errstate(divide="ignore", invalid="ignore"):
        return f32(f32(bx - ax) / f32(by - ay))


def disc_faces(px, py, pz):
    tries = 0
    for _ in range(400):
        for _ in range(17):
            tries += 1
            p = disc_point()
            d = dists(px, py, pz, *p)
            order = np.lexsort((np.arange(2048), d))
            a = order[0]
            da = dists(px, py, pz, px[a], py[a], pz[a])
            bi = 399
            for e in range(1, 400):
                if da[order[e]] > f32(100.0):
                    bi = e
                    break
            b = order[bi]
            t = float(slope(px[a], py[a], px[b], py[b]))
            found = False
            if da[b] > f32(100.0):
                for e in range(1, 400):
                    if e == bi:
                        continue
                    c = order[e]
                    if not da[c] > f32(100.0):
                        continue
                    sc = float(slope(px[b], py[b], px[c], py[c]))
                    if sc > t + 0.5 or sc < t - 0.5:
                        found = True
                        break
            if found:
                break
    return tries


def literal(v):
    s = repr(float(v))
    return s + "f"


def main():
    srand(3735928559)
    px, py, pz = place(2048, lambda: disc_point())
    nearest = []
    for k in range(2048):
        d = dists(px, py, pz, px[k], py[k], pz[k])
        d[k] = np.inf
        nearest.append(float(d.min()))
    print("median nearest distance of scene 0: %.0f" % float(np.median(nearest)), file=sys.stderr)
    for _ in range(256 * 6):
        rand()
    tries = disc_faces(px, py, pz)
    print("scene 0 face tries: %d" % tries, file=sys.stderr)
    for _ in range(400):
        rand()
    sx, sy, sz = place(8, sphere_candidate)
    print("// scene 0, nodes 0..7, then node 2047")
    for k in list(range(8)) + [2047]:
        print("{%s, %s, %s}," % (literal(px[k]), literal(py[k]), literal(pz[k])))
    print("// scene 1, nodes 0..7")
    for k in range(8):
        print("{%s, %s, %s}," % (literal(sx[k]), literal(sy[k]), literal(sz[k])))


main()
