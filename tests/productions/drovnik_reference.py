#!/usr/bin/python3
"""drovnik's values worked out from the written rules alone, for the tests' literals. Needs
numpy (Debian's python3-numpy); sinf, cosf and sincosf come from the C library, as the
engine's own.

"store" (the default): places the disc scene (0) and the first nodes of the sphere scene (1)
and prints the first 8 nodes of scenes 0 and 1 and node 2047 of scene 0 as C++ initialisers
(the 69 million single-precision distances of scene 0 take a few seconds); on standard error,
the median nearest distance of scene 0.
"frame": the frame's view transform, projection, face depth keys and particle strike test
for the cases of the frame tests.
"tick": one node's current position after a tick of each scene, from chosen store values, at
chosen scene times, for the tick's table.
"nodes": scene 2's factor at several nodes (the index enters as f32, so nodes within one
thirty differ), either side of the clamp at 1 and of the fade time; and scene 1's rise after
n ticks of 20 ms, shift_y summed in f32."""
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
libm.sincosf.restype = None
libm.sincosf.argtypes = [ctypes.c_float, ctypes.POINTER(ctypes.c_float), ctypes.POINTER(ctypes.c_float)]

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


def store():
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


# ---- the frame ----

def sinf(a):
    return f32(libm.sinf(f32(a)))


def cosf(a):
    return f32(libm.cosf(f32(a)))


def sincosf(a):
    s, c = ctypes.c_float(), ctypes.c_float()
    libm.sincosf(f32(a), ctypes.byref(s), ctypes.byref(c))
    return f32(s.value), f32(c.value)


def turn(p, sc):
    # About y by a, then about x by b, then about z by c: each product and sum in f32.
    (sa, ca), (sb, cb), (sc_, cc) = sc
    x, y, z = p
    x1 = f32(f32(x * ca) - f32(z * sa))
    z1 = f32(f32(x * sa) + f32(z * ca))
    z2 = f32(f32(z1 * cb) - f32(y * sb))
    y2 = f32(f32(y * cb) + f32(z1 * sb))
    x3 = f32(f32(x1 * cc) + f32(y2 * sc_))
    y3 = f32(f32(y2 * cc) - f32(x1 * sc_))
    return x3, y3, z2


def view_turn(a, b, c):
    return ((sinf(a), cosf(a)), (sinf(b), cosf(b)), (sinf(c), cosf(c)))


def place(t, shift_x, shift_y, cam_z):
    vx = f32(t[0] + f32(shift_x))
    vy = f32(t[1] + f32(shift_y))
    vz = f32(t[2] - f32(cam_z))
    if vz == 0:
        vz = f32(0.0001)
    return vx, vy, vz


def project(v, focal, w, h):
    cx, cy = f32(w // 2), f32(h // 2)
    sx = f32(f32(f32(v[0] * f32(focal)) / v[2]) + cx)
    sy = f32(cy - f32(f32(v[1] * f32(focal)) / v[2]))
    return sx, sy


def fl(v):
    return repr(float(v)) + "f"


def fls(*vs):
    return ", ".join(fl(f32(v)) for v in vs)


def frame():
    W, H = 33, 17
    print("// nodes: rot_y, rot_x, rot_z, shift_x, shift_y, cam_z, focal, x, y, z -> view x, y, z, "
          "screen x, y, depth_max")
    nodes = [
        (0.7, 0, 0, 0, 0, -1000, 512, 100, 50, 300),
        (0, 0.7, 0, 0, 0, -1000, 512, 100, 50, 300),
        (0, 0, 0.7, 0, 0, -1000, 512, 100, 50, 300),
        (0.3, -1.1, 2.5, 10.5, -20.25, -3000, 512, -1234.5, 678.25, 90.125),
        (-2.9, 0.45, -0.8, 0, 0, 0, 300, 4000, -2500, 1500),
        (0, 0, 0, 0, 0, 0, 512, 5, 5, 0),
        (0, 0, 0, 0, 0, 0, 512, 300, -200, -500),
    ]
    for a, b, c, shx, shy, cam, foc, x, y, z in nodes:
        t = turn((f32(x), f32(y), f32(z)), view_turn(a, b, c))
        v = place(t, shx, shy, cam)
        sx, sy = project(v, foc, W, H)
        sx, sy = f32(math.trunc(float(sx))), f32(math.trunc(float(sy)))
        dmax = v[2] if v[2] > 0 else f32(0)
        print("{%s, %s}," % (fls(a, b, c, shx, shy, cam, foc, x, y, z), fls(*v, sx, sy, dmax)))

    print("// particles: scene, index, rot_y, rot_x, rot_z, shift_x, shift_y, cam_z, x, y, z, pivot x, y, z "
          "-> view x, y, z, screen x, y")
    parts = [
        (1, 5, 0.2, -0.4, 1.3, 0, 0, 0, 1500, -700, 9000, 1200, -300, 8000),
        (1, 200, 0.2, -0.4, 1.3, 0, 0, 0, 1500, -700, 9000, 1200, -300, 8000),
        (0, 5, 0.2, -0.4, 1.3, 30, -40, -2048, 1500, -700, 9000, 1200, -300, 8000),
    ]
    for sc, i, a, b, c, shx, shy, cam, x, y, z, px, py, pz in parts:
        if sc == 1:
            phi = f32(f32(i) / f32(77.0))
            piv = (f32(px), f32(py), f32(pz))
        else:
            phi = f32(0)
            piv = (f32(0), f32(0), f32(0))
        aa = f32(f32(a) + phi)
        bb = f32(f32(f32(b) - phi) - phi)
        cc = f32(f32(c) + f32(f32(3.0) * phi))
        d = (f32(f32(x) - piv[0]), f32(f32(y) - piv[1]), f32(f32(z) - piv[2]))
        t = turn(d, (sincosf(aa), sincosf(bb), sincosf(cc)))
        if sc == 1:
            v = (f32(t[0] + piv[0]), f32(t[1] + piv[1]), f32(t[2] + piv[2]))
            if v[2] == 0:
                v = (v[0], v[1], f32(0.0001))
        else:
            v = place(t, shx, shy, cam)
        sx, sy = project(v, 512, W, H)
        print("{%d, %d, %s, %s}," % (sc, i, fls(a, b, c, shx, shy, cam, x, y, z, px, py, pz), fls(*v, sx, sy)))

    # Face 0 of scene 2 over its corners P0, P1, P2; the previous frame's rotated normal z is
    # 0.25 before the first frame; the second frame turns by another rot_x.
    print("// face: rot_x -> centre view x, y, z, screen x, y, normal view x, y, z, depth key")
    P = [(f32(120.5), f32(-80.25), f32(40)), (f32(900), f32(310.75), f32(-260.5)), (f32(-330), f32(620), f32(150.125))]
    spike = f32(1300.5)
    prev_nz = f32(0.25)
    rot_y, rot_z, shx, shy, cam, foc = 0.35, -0.6, 12, -7.5, -2500, 512
    ctr = tuple(f32(f32(f32(P[0][k] + P[1][k]) + P[2][k]) / f32(3.0)) for k in range(3))
    u = tuple(f32(P[1][k] - P[0][k]) for k in range(3))
    w = tuple(f32(P[2][k] - P[0][k]) for k in range(3))
    n = (f32(f32(u[1] * w[2]) - f32(u[2] * w[1])), f32(f32(u[2] * w[0]) - f32(u[0] * w[2])),
         f32(f32(u[0] * w[1]) - f32(u[1] * w[0])))
    ln = f32(np.sqrt(f32(f32(f32(n[0] * n[0]) + f32(n[1] * n[1])) + f32(n[2] * n[2]))))
    n = tuple(f32(c / ln) for c in n)
    for k, rot_x in enumerate((0.8, -0.3)):
        sc = view_turn(rot_y, rot_x, rot_z)
        v = place(turn(ctr, sc), shx, shy, cam)
        sx, sy = project(v, foc, W, H)
        vn = turn(n, sc)
        key = f32(v[2] + f32(prev_nz * spike))
        print("{%s, %s}," % (fls(rot_x), fls(*v, sx, sy, *vn, key)))
        prev_nz = vn[2]

    # Strike test: one node at (0, 0, 1) in view space, particles at the given view positions.
    print("// strike: particle view x, y, z -> struck")
    for q in [(1999, 0, 1), (2000, 0, 1), (700, -800.5, 1 + 499.25), (-1000, 999.99988, 1),
              (1999.99988, 0.00006, 1.00006), (0.00006, 1999.99988, 1.00006),
              (0.00006, 0.00006, 2000.99988), (2500, 0, 1)]:
        qx, qy, qz = f32(q[0]), f32(q[1]), f32(q[2])
        nx, ny, nz = f32(0), f32(0), f32(1)
        d = f32(f32(f32(abs(f32(nx - qx))) + f32(abs(f32(ny - qy)))) + f32(abs(f32(nz - qz))))
        print("{%s, %s}," % (fls(qx, qy, qz), "true" if d < f32(2000.0) else "false"))


# ---- the tick ----

def tick():
    # One node with scene column X, Y, Z = 1000, -2000, 3000 and direction codes 100 and -50.
    X, Y, Z = f32(1000), f32(-2000), f32(3000)
    dxy, dyz = f32(100), f32(-50)
    # Each tick steps 20 ms: shift_z moves in scenes 0 (-0.4 dt), 1 (from 7000 ms) and 3 (+0.11 dt).
    print("// scene, t, fade_time -> x, y, z, shift_z")
    for t in (1000, 9200):
        tf = f32(t)
        scale = f32(1)
        a = f32(0)
        if t > 7000:
            scale = f32(1.0 + (t - 7000) / 2200.0)
            a = f32(f32(tf - f32(7000)) / f32(50))
        o = f32(tf - f32(7000))
        ox = f32(sinf(f32(tf / f32(f32(o / f32(4000)) + f32(170)))) * a)
        oy = f32(cosf(f32(tf / f32(f32(o / f32(5000)) + f32(220)))) * a)
        oz = f32(math.sin(float(tf) * 150.5) * float(a))
        k = max(f32(24), f32(f32(70) - f32(tf / f32(500))))
        m = max(f32(4), f32(f32(8) - f32(tf / f32(5000))))
        w1 = f32(f32(1) + f32(sinf(f32(f32(dxy / k) + f32(abs(tf) / f32(700)))) / m))
        w2 = f32(f32(1) + f32(sinf(f32(f32(dyz / k) + f32(abs(tf) / f32(1200)))) / m))
        f = f32(f32(scale * w1) * w2)
        cam = f32(-14000.0 - math.sqrt(20.0 * (t - 7000) * (t - 7000))) if t > 7000 else f32(-14000)
        print("{1, %d, 0, %s}," % (t, fls(f32(f * X) + ox, f32(f * Y) + oy, f32(f * Z) + oz, cam)))
    for t in (1500, 4000):
        tf = f32(t)
        scale = min(f32(1.5), f32(f32(0.5) + f32(tf / f32(3000))))
        w1 = f32(f32(1) + f32(f32(0.25) * sinf(f32(f32(dxy / f32(16)) + f32(tf / f32(700))))))
        w2 = f32(f32(1) + f32(f32(0.25) * sinf(f32(f32(dyz / f32(16)) + f32(tf / f32(1200))))))
        f = f32(f32(scale * w1) * w2)
        print("{4, %d, 0, %s}," % (t, fls(f * X, f * Y, f * Z, -14000)))
    # Scene 2, vertex 0: before the fade time with type 0, max(1, 1.3 - t / 2000); from it,
    # 1 + (t - F) / 2000.
    for t, F in ((300, 7777777), (1500, 1000)):
        f = f32(max(1.0, 1.3 - t / 2000.0)) if t < F else f32(1.0 + (t - F) / 2000.0)
        print("{2, %d, %d, %s}," % (t, F, fls(f * X, f * Y, Z, -520)))
    # Scene 0 at t = 12500 (A = 8000 / 5), the engine clock at 20000 (T = 5000), the node's last
    # view position (700, -600): p1 = 100 + T, p2 = -100 + T, p3 = trunc(100 / 6) + T.
    A, T = 1600.0, 5000
    p1, p2, p3 = 100 + T, -100 + T, 16 + T
    w = 6.283185306
    z = f32(A * math.sin(w * (p1 % 4000) / 4000))
    z = f32(float(z) + A * math.sin(w * (p2 % 5000) / 5000))
    z = f32(float(z) + A * math.sin(w * (p3 % 8000) / 8000))
    print("// scene 0, t 12500, clock 20000, view (700, -600) -> x, y, z, shift_z")
    print("{0, 12500, 0, %s}," % fls(X, Y, z, -2048.0 - 0.4 * 20))
    # Scene 3: every bin 0.25 but bin 0 (0.5), bin 1 (1.0) and the bin j the node's new radius
    # picks (0.75): lo 0.25, range 0.75, k = 512 / 0.75, b = k / 512.
    lo, rng = f32(0.25), f32(0.75)
    k = f32(f32(512) / rng)
    b = f32(f32(0.001953125) * k)
    v = f32(f32(0.5) - lo)
    a = f32(v * f32(10000))
    x = f32(f32(sinf(a) * b) + X)
    y = f32(f32(cosf(a) * b) + Y)
    r = f32(np.sqrt(f32(f32(x * x) + f32(y * y))))
    j = int(math.trunc(float(f32(r * f32(0.03125))))) & 255
    z = f32(f32(f32(0.75) * k) / f32(10))
    print("// scene 3 -> bin j, x, y, z, shift_z")
    print("{3, 0, %d, %s}," % (j, fls(x, y, z, -1024.0 + 0.11 * 20)))


# ---- scene 2 at several nodes, scene 1's rise ----

def nodes():
    # Node i's scene-2 column is (1000 + i, -2000 - i, 3000). The index and the scene clock
    # enter as f32: q = i / 30 in f32. Before the fade time with type 0,
    # f = max(1, 1.3 - (q + t) / 2000), the sum and quotient in f32, the subtraction in double;
    # with another type f = 1; from the fade time F on, f = 1 + (q + (t - F)) / 2000 in f32.
    print("// scene 2: t, fade_time, type, node -> x, y")
    idx = (0, 29, 31, 45, 1000, 2047)
    for t, F, typ in ((300, 7777777, 0), (580, 7777777, 0), (300, 7777777, 5), (999, 1000, 0),
                      (1000, 1000, 7), (1500, 1000, 0)):
        for i in idx:
            q = f32(f32(i) / f32(30))
            if t >= F:
                f = f32(f32(1) + f32(f32(q + f32(f32(t) - f32(F))) / f32(2000)))
            elif typ == 0:
                inner = f32(f32(q + f32(t)) / f32(2000))
                f = f32(max(1.0, 1.3 - float(inner)))
            else:
                f = f32(1)
            X, Y = f32(1000 + i), f32(-2000 - i)
            print("{%d, %d, %d, %d, %s}," % (t, F, typ, i, fls(f32(f * X), f32(f * Y))))
    # Scene 1 from its start state: shift_y -30000, speed 8; each tick of dt = 20 first sets
    # shift_y = min(0, shift_y + dt x speed) in f32, then speed = max(0, speed - 0.0011 dt) in
    # double, stored as f32.
    print("// scene 1: ticks of 20 ms -> shift_y, speed")
    y, v = f32(-30000.0), f32(8.0)
    marks = (1, 100, 200, 300, 400)
    for k in range(1, 401):
        y = min(f32(0), f32(y + f32(f32(20) * v)))
        v = f32(max(0.0, float(v) - 0.0011 * 20))
        if k in marks:
            print("{%d, %s}," % (k, fls(y, v)))


if len(sys.argv) > 1 and sys.argv[1] == "nodes":
    nodes()
elif len(sys.argv) > 1 and sys.argv[1] == "frame":
    frame()
elif len(sys.argv) > 1 and sys.argv[1] == "tick":
    tick()
else:
    store()
