#!/usr/bin/env python3
"""Works out, apart from the engine's code and from the rules alone, the values that some
tests hold as literals: in generative/, the client logo's small packing, its mesh walks and tiles
(kiwologo_test.cpp), nodes and line counts of the strings grid (strings_test.cpp) and the
maker-logo composite without a logo (tolvek_test.cpp); in pictures/, picture blocks
(scheme_block_test.cpp), picliner's lines (liner_slicer_test.cpp) and the twister's tables and
two 1280 x 720 walks as FNV-1a hashes of their 32-bit values (twister_mapping_test.cpp); the
client logo's particles in mid-flight (kiwologo_test.cpp) and the isometric box's outline
(izocube_test.cpp); in productions/, the extra3d spikes and tumbling light
(extra3d_drawers_test.cpp); in posteffects/, the memory blends of FEEDBACK OUT, MERGE OUT and
OVERLAY in both directions (pe_memory_test.cpp); in pictures/ too, the tile
scheme's roll, windows and tiles (scheme_rules_test.cpp) and picmaze's slides, strips, lines
and rings (maze_rules_test.cpp); in sources/, the two-picture overlay's paths, pan and mixes
(alfapic_rules_test.cpp); in app/, the output fill and the shrink kernels
(disp_output_rules_test.cpp).
Run: python3 worked_values.py (the twister's maps take a few seconds)."""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', float(x)))[0]


class Rand:
    """The generator: state x 214013 + 2531011, results bits 16..30."""
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def rand(self):
        self.s = (self.s * 214013 + 2531011) & 0xFFFFFFFF
        return (self.s >> 16) & 32767


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def cmod(a, b):
    return a - tdiv(a, b) * b


def packing(W, H, cx, cy, r):
    """Discs in a black disc of radius r at (cx, cy): passes R = 16..5, step R / 2, one draw a
    candidate and one more a stored disc, nine single-precision samples a ring."""
    inside = lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    angles, a = [], f32(0.0)
    while a < 6.283185306:
        angles.append(a)
        a = f32(a + f32(0.78539816325))
    sc = [(f32(math.sin(a)), f32(math.cos(a))) for a in angles]

    def rings_inside(x, y, radius):
        for q in range(radius - 1, 0, -1):
            for s, c in sc:
                if not inside(int(f32(x + f32(q * s))), int(f32(y + f32(q * c)))):
                    return False
        return True
    g, discs = Rand(13623), []
    for R in range(16, 4, -1):
        step = R // 2
        for y in range(R, H - R, step):
            for x in range(R, W - R, step):
                radius = step + g.rand() % step
                if not rings_inside(x, y, radius):
                    continue
                if any(abs(d[0] - x) < (d[2] + radius) // 2 and abs(d[1] - y) < (d[2] + radius) // 2
                       for d in discs):
                    continue
                discs.append((x, y, radius))
                g.rand()
    return discs


def walks(faces, face_step, corner_step, length, seed):
    """Every walk's first step treats face 0 as the face last used; a vertex offers its eight
    lowest faces; seven re-draws at most; corners drawn until one differs."""
    g, out = Rand(seed), []
    for f0 in range(0, len(faces), face_step):
        for c0 in range(0, 3, corner_step):
            cur, last = faces[f0][c0], 0
            out.append(cur)
            for _ in range(1, length):
                cand = [k for k in range(len(faces)) if cur in faces[k]][:8]
                pick = cand[g.rand() % len(cand)]
                tries = 0
                while pick == last and tries < 7:
                    pick, tries = cand[g.rand() % len(cand)], tries + 1
                while True:
                    v = faces[pick][g.rand() % 3]
                    if v != cur:
                        break
                out.append(v)
                cur, last = v, pick
    return out


def tiles(progress, wanted):
    g = Rand(4919)
    p = min(progress, 768)
    lag = [min(g.rand() % 255 + p - 256, 255) for _ in range(510)]
    res = {}
    for j in range(17):
        for i in range(30):
            r1, r2 = g.rand(), g.rand()
            v = lag[30 * j + i]
            if (i, j) not in wanted:
                continue
            if v < 0:
                res[(i, j)] = (v, 0, 0)
                continue
            dx = r1 % 128 - 64
            dy = int(math.sin(((r2 % 400) - 200) / 100.0) * 200.0)
            res[(i, j)] = (v, 64 * i + tdiv(dx * (255 - v), 255), 64 * j + tdiv(dy * (255 - v), 255))
    return [res[k] for k in wanted]


def grid_depth(x, y, W, H, columns):
    cx, cy, x, y = f32(W // 2), f32(H // 2), f32(x), f32(y)
    r = f32(math.sqrt((x - cx) ** 2 + (y - cy) ** 2))
    return f32(600 - r) if columns else f32(f32(r / 50) + f32(f32(x + y) / 7))


def grid_node(x, y, W, H, T, columns):
    """Projected place (focal length 256) and depth of a lattice node."""
    cx, cy, x, y = f32(W // 2), f32(H // 2), f32(x), f32(y)
    s1 = math.sin(y / 100)
    k1 = int(f32(y + f32(1 + x))) + T
    s2 = math.sin(6.283185306 * cmod(k1, 16000) / 16000)
    k2 = int(f32(f32(f32(1 + x) + x) + f32(3 * y))) + T
    s3 = math.sin(6.283185306 * cmod(k2, 8000) / 8000)
    c1 = math.cos(x / 1000)
    s4 = math.sin(6.283185306 * cmod(k1, 15000) / 15000)
    gx = f32(64 * (s1 + s3) + 32 * s2 + f32(x / 2.5 - cx + x))
    last = f32(f32(f32(f32(y - 100) - cy) - f32(f32(f32(W) - x) / 10)) + f32(0.5 * y))
    gy = f32(8 * c1 + 32 * s4 + last)
    gz = grid_depth(x, y, W, H, columns)
    X = f32(f32(W // 2) + f32(f32(gx * 256) / gz))
    Y = f32(f32(H // 2) - f32(f32(256 * gy) / gz))
    return X, Y, gz


def grid_counts(W, H, T):
    """Nodes left out per pass (depth 10 or less) and lines drawn."""
    skipped, lines = [0, 0], 0
    xs, ys = range(0, W, 32), range(0, H, 32)
    for p, (outer, inner) in enumerate(((xs, ys), (ys, xs))):
        for o in outer:
            have = False
            for i in inner:
                x, y = (o, i) if p == 0 else (i, o)
                if not grid_depth(x, y, W, H, p == 0) > 10:
                    skipped[p] += 1
                    have = False
                    continue
                lines += have
                have = True
    return skipped, lines


def tolvek_composite(W=32, H=24):
    """The trail layer (a 4 x 4 patch) times 125/128, one fire pass, then the composite four
    times 127/128 (streak, streak, blur, logo: all black)."""
    px = [[[0] * 4 for _ in range(W)] for _ in range(H)]
    for y in range(10, 14):
        for x in range(10, 14):
            px[y][x] = [128 + (x * 7 + y * 13 + k * 29) % 128 for k in range(4)]
    px = [[[min(255, b * 125 >> 7) for b in p] for p in row] for row in px]
    for y in range(H - 2):
        for x in range(1, W - 1):
            px[y][x] = [(px[y + 1][x - 1][k] + px[y + 1][x + 1][k] + 2 * px[y + 2][x - 1][k]
                         + 2 * px[y + 2][x][k] + 2 * px[y + 2][x + 1][k]) // 8 for k in range(4)]
    for x in range(W):
        px[0][x] = px[H - 1][x] = [0] * 4
    for y in range(H):
        px[y][0] = px[y][W - 1] = [0] * 4
    for _ in range(4):
        px = [[[min(255, b * 127 >> 7) for b in p] for p in row] for row in px]
    return [['0x%02X%02X%02X%02Xu' % tuple(reversed(px[y][x])) for x in range(9, 15)] for y in range(8, 13)]


def block(v, t, fade, seed, cut=None, SW=64, SH=48, PW=100, PH=60):
    """One block of a 100 x 60 picture on a 64 x 48 screen: bw, bh, cut w, h, x, y, paste x, y,
    opacity. `cut` reuses the first six of an earlier block of the same slot."""
    g = Rand(seed)
    v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12 = v
    phase, a = cmod(t, v9), v12 // 2
    alpha = max(0, min(255, int(a + a * math.sin(6.283185306 * f32(cmod(t, v11)) / v11) + v10)))
    if fade:
        half = max(1, v9 // 2)
        alpha = tdiv(alpha * phase, half) if phase < half else alpha - tdiv((phase - half) * alpha, half)
    if cut is None:
        bw, bh = min(800, v1 + g.rand() % v3), min(800, v2 + g.rand() % v4)
        s = math.sin(6.283185306 * f32(cmod(t, 7000)) / 7000.0)
        cw = min(int(v7 // 2 + s * (v7 // 2) + (v5 + bw)), PW - 1)
        ch = min(int(v8 // 2 + s * (v8 // 2) + (v6 + bh)), PH - 1)
        cx, cy = g.rand() % (PW - cw), g.rand() % (PH - ch)
    else:
        bw, bh, cw, ch, cx, cy = cut
    return (bw, bh, cw, ch, cx, cy, tdiv(cx * SW, PW - cw) - (bw >> 2), tdiv(cy * SH, PH - ch) - (bh >> 2), alpha)


def liner(p, t, wP, hP, bands, W=64, H=48):
    """Per line: destination x, y, width, height, source x, y, opacity."""
    wave = lambda v, P: math.sin(6.283185306 * cmod(v, P) / P)
    out = []
    for i in range(p['v1']):
        h = float(p['v9_a'] // 2)
        a = int(h + h * wave(t, p['v9_s']))
        s = wave(t - i * (p['v9_m'] + a), p['v8'])
        ox = oy = 0
        if wP == W:
            A = tdiv(p['v9'] * (hP - H), 1024)
            oy = int(A + s * A)
        else:
            A = tdiv(p['v9'] * (wP - W), 1024)
            ox = int(A + s * A)
        L = H if bands else W
        base = i * p['v7'] + p['v6'] + tdiv(cmod(t, p['v2']) * L, p['v2'])
        q = cmod(int(base + p['v4'] // 2 + wave(t - i * p['v5'], p['v3']) * (p['v4'] // 2)), L)
        o = max(0, min(255, int(p['v10'] + p['v12'] // 2 + wave(t - i * p['v13'], p['v11']) * (p['v12'] // 2))))
        if bands:
            out.append((max(0, -ox), q, W, 11, max(0, ox), oy + q, o))
        else:
            out.append((q, 0, 1, H, (ox + q) % wP, oy % hP, o))
    return out


def fnv(values):
    h = 1469598103934665603
    for v in values:
        h = ((h ^ (v & 0xFFFFFFFF)) * 1099511628211) & ((1 << 64) - 1)
    return h


def angle1024(x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    if dx == 0 and dy == 0:
        return 0
    if dy == 0:
        a = 0
    elif dx == 0:
        a = 255
    else:
        a = int(f32(f32(math.atan(f32(f32(abs(dy)) / f32(abs(dx))))) * f32(161.701416015625)))
    if dx > 0:
        return a if dy > 0 else (1023 if dy == 0 else 1023 - a)
    if dx == 0:
        return 512 - a if dy > 0 else 512 + a
    return 512 - a if dy > 0 else (512 if dy == 0 else 512 + a)


def twister():
    S = 1536
    X = [640 + int(128 * f32(math.sin(i * 0.006135923150390625))) for i in range(2048)]
    Y = [360 + int(128 * f32(math.sin(i * 0.006135923150390625 + 1.5707963265))) for i in range(2048)]
    R = [1023 - int(math.sqrt((i // 4) * 1023.0)) for i in range(2048)]
    T = [i // 2 + int(128 * math.sin(i * 0.0030679615751953125)) for i in range(2048)]
    D = lambda x, y: (x * 3 + y * 5 + (x * y >> 7)) & 255  # the map picture the test writes
    A = [angle1024(768, 768, x, y) & 1023 for y in range(S) for x in range(S)]
    B = [int(math.sqrt(f32(x * x + y * y))) // 2 + D(x, y) for y in range(S) for x in range(S)]
    print('twister hashes X Y R T A B:', [hex(fnv(t)) for t in (X, Y, R, T, A, B)])
    for i in (0, 1, 255, 256, 511, 777, 1024, 1536, 2047):
        print('  entry', i, X[i], Y[i], R[i], T[i])
    for x, y in ((768, 768), (769, 768), (768, 769), (0, 0), (1535, 0), (0, 1535), (1000, 700),
                 (300, 1200), (1535, 1535), (800, 790)):
        print('  map', x, y, A[y * S + x], B[y * S + x])
    texel = lambda i: ((i * 2654435761) & 0xFFFFFF) | 0xFF000000
    for P, shift in ((0, 0), (517, 201)):
        out, c = [], 0
        for y in range(720):
            for x in range(1280):
                k = c + P
                dx, dy = x - X[k], y - Y[k]
                b = B[abs(dy) * S + abs(dx)]
                out.append(A[(dy + 768) * S + dx + 768] * 1024 + ((shift + R[b]) & 1023))
                c = T[b]
        print('  walk', P, shift, hex(fnv(texel(i) for i in out)),
              [out[p] for p in (0, 1, 2, 1279, 1280, 640 + 360 * 1280, 123456, 921599)])


def bezier_y(ctrl, m, k):
    """Point k of m of a Bezier curve (y only): Bernstein weights from factorials, the parameter
    a running sum of 1 / (m - 1), set to 1 within 0.000005 of it."""
    n, t, F = len(ctrl), 0.0, math.factorial
    for j in range(k + 1):
        if 1.0 - t < 0.000005:
            t = 1.0
        if j == k:
            y = 0.0
            for i in range(n):
                w = math.pow(t, i) * math.pow(1.0 - t, n - 1 - i) * (float(F(n - 1)) / (float(F(i)) * float(F(n - 1 - i))))
                y += ctrl[i][1] * w
            return y
        t += 1.0 / (m - 1)


def kiwologo_flight(particles, W, H, elapsed):
    """Turned x, y, z and screen x, y (None when the turned z is not above 0) of particles
    (x, y, z) at `elapsed` ms: step k = trunc(elapsed / 5), the depth offset, sideways shift and
    turn from curves b, d and c, the turn about the vertical axis, focal length 4096."""
    cb = [(0, 512), (0, 512), (0.17, 512), (0.15, 1024), (1, 1024), (0.8, 1024)]
    cc = [(0, 1.5707963265), (0, 1.5707963265), (0.77, 1.5707963265), (0.35, 0), (1, 0), (0.8, 0)]
    cd = [(0, -512), (0, -512), (0.77, -512), (0.35, 0), (1, 0), (0.8, 0)]
    k = max(0, min(int(f32(f32(elapsed) / f32(5.0))), 1024))
    s = f32(k * 2.0 ** -10)
    oz = f32(f32(f32(k * f32(1 - s)) + s * bezier_y(cb, 1025, k)) - 1024)
    ox = f32(-bezier_y(cd, 1025, k) * 0.03125)
    a = f32(bezier_y(cc, 1025, k) * 0.0625)
    out = []
    for x, y, z in particles:
        X, Y, Z = f32(x + ox), f32(y), f32(z + oz)
        tx, tz = f32(X * math.cos(a) - Z * math.sin(a)), f32(X * math.sin(a) + Z * math.cos(a))
        if not tz > 0:
            out.append((tx, Y, tz, None, None))
            continue
        out.append((tx, Y, tz, f32(f32(W >> 1) + f32(f32(tx * 4096) / tz)),
                    f32(f32(H >> 1) - f32(f32(4096 * Y) / tz))))
    return out


def project(x, y, z, W, H):
    if z <= 0.0001:
        z = f32(0.00001)
    return f32(f32(W >> 1) + f32(f32(x * 4096) / z)), f32(f32(H >> 1) - f32(f32(4096 * y) / z))


def rotate2d(x, y, cx, cy, angle):
    dx, dy, s, c = f32(x - cx), f32(y - cy), math.sin(angle), math.cos(angle)
    return f32(cx + c * dx - s * dy), f32(s * dx + cy + c * dy)


def rotate3d(x, y, z, ax, ay, az):
    sa, ca, sb, cb, sc, cc = math.sin(ax), math.cos(ax), math.sin(ay), math.cos(ay), math.sin(az), math.cos(az)
    t2, t1 = f32(x * cb - z * sb), f32(x * sb + z * cb)
    oz, t3 = f32(t1 * ca - y * sa), f32(y * ca + t1 * sa)
    return f32(t2 * cc + t3 * sc), f32(t3 * cc - t2 * sc), oz


def extra3d_spike(C, n, index, flight, W=96, H=64):
    """The two spike lines (q1 -> p, q2 -> p as integers) of a face centred at C with normal n:
    k = ((index >> 6) & 5) + 2, tip C - n (f / k), the centre turned +-0.03 about the tip."""
    k = ((index >> 6) & 5) + 2
    q = f32(flight / k)
    P = [f32(C[i] - f32(n[i] * q)) for i in range(3)]
    p = project(P[0], P[1], P[2], W, H)
    ends = []
    for angle in (0.03, -0.03):
        r = rotate2d(C[0], C[1], P[0], P[1], angle)
        ends.append(project(r[0], r[1], C[2], W, H))
    return [tuple(int(v) for v in e + p) for e in ends], int(2 * C[2]) & 255


def extra3d_tumble(normal, T):
    """Tumbling light of a model normal at engine time T: its lit white and the three path
    alphas (corner a, b, c)."""
    tf = f32(T)
    o = rotate3d(*normal, f32(tf / f32(400)), f32(tf / f32(555)), f32(tf / f32(333)))
    v = abs(int(f32(255 * o[2])))
    light = ((v ^ 255) * 255) >> 8
    return ((255 * light) >> 8, int(f32(192 - f32(192 * o[2]))), abs(int(f32(192 * o[0]))),
            abs(int(f32(192 * o[1]))))


def memory_blends(frame, memory, L):
    """FEEDBACK OUT and its kin on four pixels (b, g, r, fourth): modes cross, lumakey,
    lumashade and colorize, up (A the frame, B the memory, level L) and down (A the memory,
    B the frame, level 255 - L, lumashade L), the row slot's level-0 key tables, colour table
    row k = v k / 127."""
    blend = lambda d, s, l: d + (s - d) * l // 256
    e = lambda p, l: sum(p[:3]) // 3 + 2 * l
    v7 = lambda e: 0 if e < 256 else (127 * (e - 256) // 256 if e < 512 else 127)
    l8 = lambda e: 0 if e < 256 else (255 * (e - 256) // 256 if e < 512 else 255)

    def op(mode, A, B, l):
        out = []
        for a, b in zip(A, B):
            if mode == 'cross':
                out.append([blend(x, y, l) for x, y in zip(a, b)])
            elif mode == 'lumakey':
                out.append([blend(x, y, l8(e(b, l))) for x, y in zip(a, b)])
            elif mode == 'lumashade':
                out.append([x * (127 - v7(e(b, l))) // 127 for x in a[:3]] + [a[3]])
            else:
                out.append([blend(x, x * y >> 8, 2 * l) if l < 128 else blend(x * y >> 8, y, 2 * l - 256)
                            for x, y in zip(a, b)])
        return ['0x%02X%02X%02X%02Xu' % (p[3], p[2], p[1], p[0]) for p in out]
    res = []
    for mode in ('cross', 'lumakey', 'lumashade', 'colorize'):
        res.append((mode, 'up', op(mode, frame, memory, L)))
        res.append((mode, 'down', op(mode, memory, frame, L if mode == 'lumashade' else 255 - L)))
    return res



def by4(p):
    return [(p >> s) & 255 for s in (0, 8, 16, 24)]


def px4(b):
    return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24


def coltab(k, v):
    """The colour table: row k scales by k / 127, rounded down, at most 255."""
    return min(255, v * k // 127)


def weights(fy, fx):
    """Bilinear weight cell (fy, fx): top-left, top-right, bottom-left, bottom-right."""
    return (255 * (16 - fx) * (16 - fy) // 256, 255 * fx * (16 - fy) // 256,
            255 * (16 - fx) * fy // 256, 255 * fx * fy // 256)


def bilinear(src, sw, sh, dw, dh, i, j, less=2):
    """B, G and R of pixel (i, j) of a sw x sh source src(x, y) resampled to dw x dh: steps
    (sw - less) x 65536 / dw, no half-pixel offset, weights by the top four fraction bits."""
    xs, ys = tdiv((sw - less) * 65536, dw), tdiv((sh - less) * 65536, dh)
    fx, fy = i * xs, j * ys
    x, y = fx >> 16, fy >> 16
    w = weights((fy >> 12) & 15, (fx >> 12) & 15)
    q = [src(x, y), src(x + 1, y), src(x, y + 1), src(x + 1, y + 1)]
    b = [sum(w[k] * by4(q[k])[c] for k in range(4)) >> 8 for c in range(3)]
    return b[0] | b[1] << 8 | b[2] << 16


def blit_px(d, s, op):
    """B, G, R of the general blit of an opaque source pixel s over d at opacity op."""
    L = 127 if op == 255 else (255 * op) >> 9
    return sum(((coltab(L, a) + coltab(127 - L, b)) & 255) << (8 * c)
               for c, (a, b) in enumerate(zip(by4(s)[:3], by4(d)[:3])))


def map_range(v, lo, hi, a, b):
    if v <= lo:
        return a
    return a + tdiv((b - a) * (v - lo), hi - lo + 1) if v < hi else b


def alfapic_position(lin, axis, T, D, Hd, F, now, add, per):
    """One axis of a layer: rest r, start offset s, end offset e; then the wobble."""
    r, s, e = axis
    if lin:
        p = map_range(now, T, T + D, r + s, r)
        if now > T + D + Hd:
            p = map_range(now, T + D + Hd, T + D + Hd + F, r, r + e)
    else:
        u = map_range(now, T, T + D, 0, 65536)
        v = (r + s) - math.sin(u * 2.396844980621338e-05) * s
        if now > T + D + Hd:
            u = map_range(now, T + D + Hd, T + D + Hd + F, 0, 65536)
            v = (r + e) - math.sin(u * 2.396844980621338e-05 + 1.5707963265) * e
        p = int(v)
    return int(p + add * math.sin(6.283185306 * cmod(now, per) / per)) if per else p


def alfapic_pan(w, h, x, y, W=64, H=48):
    return (max((w - W) * x >> 10 if w >= W else 0, 0), max((h - H) * y >> 10 if h >= H else 0, 0))


def alfapic_mix(blend, level, W=64, H=48):
    """Frame and work frame of the two-layer mix: layer 1 by 16-column band, layer 2 by 12-row
    band, fourth bytes 0; the middles of the 4 x 4 cells."""
    V = [0x102030, 0x80C040, 0xF0F0F0, 0x402000]
    U = [0x204060, 0xFFFFFF, 0x000000, 0x9050C8]
    luma = lambda p: sum(by4(p)[:3])
    per = lambda g: lambda d, s: px4([g(a, b) for a, b in zip(by4(d), by4(s))])
    mix = lambda lv: per(lambda d, s: d + (s - d) * lv // 256)
    ramp = lambda e, top: 0 if e < 768 else top * ((e - 768) // 3) // 256 if e < 1536 else min(top, 255)

    def fold(v, hi):
        return v if v <= hi else 2 * hi + 1 - v
    d = [[V[x // 16] for x in range(W)] for y in range(H)]
    s = [[U[y // 12] for x in range(W)] for y in range(H)]
    f = None
    if 1 <= level <= 254:
        if blend == 0:
            f = mix(level)
        elif blend == 1:   # the table of level 0
            f = lambda dd, ss: mix(ramp(luma(ss) + 6 * level, 255))(dd, ss)
        elif blend == 2:
            f = lambda dd, ss: px4([coltab(127 - ramp(luma(ss) + 6 * level, 127), v)
                                    for v in by4(dd)[:3]] + [0])
        elif blend == 3:
            f = per(lambda a, b: a + (a * b // 256 - a) * 2 * level // 256 if level < 128
                    else a * b // 256 + (b - a * b // 256) * (2 * level - 256) // 256)
        elif blend == 4:
            f = per(lambda a, b: fold(a + b * level // 128 if level < 127
                                      else b + a * (255 - level) // 128, 255))
        elif blend == 5:
            f = per(lambda a, b: min(255, a + b * level // 128 if level < 128
                                     else b + a * (255 - level) // 128))
        elif blend == 6:
            f = per(lambda a, b: (lambda v: v if v >= 0 else -1 - v)(
                a - b * level // 128 if level < 127 else a * (255 - level) // 128 - b))
        elif blend == 7:
            amount = level if level < 127 else 255 - level
            out = [[0] * W for _ in range(H)]
            for y in range(H):
                for x in range(W):
                    b, g, r, _ = by4(s[y][x])
                    dx, dy = ((b + g) * amount % 65536) >> 9, ((g + r) * amount % 65536) >> 9
                    out[y][x] = d[min(y + dy, H - 1)][min(x + dx, W - 1)]
            if level >= 127:
                out = [[mix(2 * level - 256)(out[y][x], d[y][x]) for x in range(W)] for y in range(H)]
            s = out
        elif blend == 8:
            f = lambda dd, ss: ss if luma(ss) > 765 - 3 * level else dd
        elif blend == 9:
            f = lambda dd, ss: ss if luma(ss) < 765 - 3 * (255 - level) else dd
    if f:
        d = [[f(d[y][x], s[y][x]) for x in range(W)] for y in range(H)]
    pts = [(8 + 16 * i, 6 + 12 * j) for j in range(4) for i in range(4)]
    return [d[y][x] for x, y in pts], [s[y][x] for x, y in pts]


def wave32(t, P):
    """sin(2 pi f / P), f = (t mod P) in single precision."""
    return math.sin(6.283185306 * f32(cmod(t, P)) / P)


def half(v):
    return float(tdiv(v, 2))


def scheme_pixel(x, y, w):
    return ((y * w + x + 7) * 2654435761) & 0xFFFFFF


def scheme_roll(v, start, t, off_x, H):
    prod = ((t - start) * v[0]) & 0xFFFFFFFF
    prod -= (1 << 32) if prod >= 1 << 31 else 0
    L = tdiv(prod, v[1]) + off_x - v[2]
    return int(half(v[3]) + half(v[3]) * wave32(t, v[5]) + half(v[4]) + half(v[4]) * wave32(t, v[6]) + L) % H


def scheme_window(typ, v, t, W, H, SW=64, SH=48):
    """Crop (types 3, 4, 5) or wandering window (type 1): x, y, width, height after a tick and
    five frame pixels of the window scaled to the frame (opaque)."""
    if typ == 1:
        WW = int(SW + half(v[3]) + half(v[3]) * wave32(t, v[5]) + half(v[4]) + half(v[4]) * wave32(t, v[6]))
        g4, g5 = float(tdiv(tdiv(v[3] * SH, SW), 2)), float(tdiv(tdiv(v[4] * SH, 900), 2))
        WH = int(SH + g4 + g4 * wave32(t, v[5]) + g5 + g5 * wave32(t, v[6]))
        S = wave32(t, v[7]) + wave32(t, v[8])
        qx, qy = float(tdiv((W - WW) >> 1, 2)), float(tdiv((H - WH) >> 1, 2))
        x, y, ww, wh = int(S * qx + 2 * qx), int(S * qy + 2 * qy), WW, WH
        x0, y0 = x, y
    else:
        if typ in (3, 5):
            a = float((W >> 1) // 2)
            x = int(a + a * wave32(t, v[1]))
        if typ in (4, 5):
            b = float((H >> 1) // 2)
            y = int(b + b * wave32(t, v[3]))
        if typ == 3:
            y, ww, wh = (H - SH) >> 1, W - 2 * x, SH
        elif typ == 4:
            x, ww, wh = (W - SW) >> 1, SW, H - 2 * y
        else:
            ww, wh = W - 2 * x, H - 2 * y
        wh, ww = min(wh, H), min(ww, W)
        x0, y0 = {3: (x, 0), 4: (0, y), 5: (x, y)}[typ]
    src = lambda a, b: scheme_pixel(x0 + a, y0 + b, W)
    return x, y, ww, wh, [0xFF000000 | bilinear(src, ww, wh, SW, SH, i, j, 1)
                          for i, j in ((0, 0), (1, 0), (0, 1), (37, 29), (63, 47))]


def scheme_tiles(v1, cols, rows, v6, v7, t, W, H, SW=64, SH=48):
    """Per tile: corner, size and its first pixel (the cell's corner at weight 255)."""
    out = []
    for r in range(rows):
        for c in range(cols):
            p = c * r * v7
            k = int(half(v1) + half(v1) * math.sin(f32(cmod(t, v6) + p) * 6.283185306 / v6 + p))
            tw, th = ((tdiv(SW, cols) * k) >> 8) + 1, ((tdiv(SH, rows) * k) >> 8) + 1
            x = tdiv(SW, cols) * c + tdiv(tdiv(SW, cols), 2) - (tw >> 1)
            y = tdiv(SH, rows) * r + tdiv(tdiv(SH, rows), 2) - (th >> 1)
            corner = scheme_pixel(c * tdiv(W, cols), r * tdiv(H, rows), W)
            first = px4([v * 255 >> 8 for v in by4(corner)[:3]] + [255])
            out.append((x, y, tw, th, first))
    return out


def output_frame_px(x, y):
    return ((x * 5 + y * 3) & 255) | (((x * 7) ^ (y * 11)) & 255) << 8 | ((x + y * 13) & 255) << 16 | 0x5A << 24


def output_fill(nostretch, keep, crop, s, e, pts, W=1280, H=720, OW=1024, OH=768, old=0xA5):
    """Surface pixels of the fill of a W x H frame on an OW x OH output (None: not written)."""
    out = []
    for i, j in pts:
        if nostretch:
            t = tdiv(H * OW, W)
            m = (OH - t) >> 1 if t < OH else 0
            v = None if j < m or j >= OH - m else \
                bilinear(lambda x, y: output_frame_px(x, s + y), W, e - s + 1, OW, OH - 2 * m, i, j - m)
        elif s != 0 or e != H - 1:
            v = bilinear(lambda x, y: output_frame_px(x, s + y), W, e - s + 1, OW, OH, i, j)
        elif keep:
            v = bilinear(lambda x, y: output_frame_px(crop + x, y), W - 2 * crop, H, OW, OH, i, j)
        else:
            v = bilinear(output_frame_px, W, H, OW, OH, i, j)
        out.append(None if v is None else v | old << 24)
    return out


def shrink_px(x, y):
    return ((x * 3 + y + 1) & 255) | ((y * 5 + (x >> 2) + 2) & 255) << 8 | (((x ^ (y * 7)) + 3) & 255) << 16 | \
        (((x + y) * 9 + 4) & 255) << 24


def steps32(i):
    """Position i of 0, 3, 5, 8, 10, ... (steps of 3 and 2, starting with 3)."""
    p = 0
    for k in range(i):
        p += 3 if k % 2 == 0 else 2
    return p


SHRINK_KERNELS = [  # source and destination sizes, bar rows above (as many below), method
    ('1280x720_to_320x240', 1280, 720, 320, 240, 30, ('pairs', 8, 4)),
    ('1920x1080_to_320x240', 1920, 1080, 320, 240, 30, ('pairs', 12, 6)),
    ('640x480_to_320x240', 640, 480, 320, 240, 0, ('pairs', 4, 2)),
    ('800x600_to_320x240', 800, 600, 320, 240, 0, ('pairs32', 5)),
    ('1280x720_to_320x240_mean', 1280, 720, 320, 240, 30, ('mean', 4, 4, 1, 2)),
    ('1920x1080_to_320x240_mean', 1920, 1080, 320, 240, 30, ('mean', 6, 6, 1, 3)),
    ('1280x720_to_160x120_mean', 1280, 720, 160, 120, 15, ('mean', 8, 8, 1, 4)),
    ('1920x1080_to_160x120_mean', 1920, 1080, 160, 120, 15, ('mean', 12, 12, 1, 6)),
    ('640x480_to_160x120_mean', 640, 480, 160, 120, 0, ('mean', 4, 4, 1, 2)),
    ('800x600_to_160x120_mean', 800, 600, 160, 120, 0, ('mean', 5, 5, 1, 2)),
    ('1280x720_to_640x480_mean', 1280, 720, 640, 480, 60, ('mean', 2, 2, 1, 1)),
    ('1920x1080_to_640x480_mean', 1920, 1080, 640, 480, 60, ('mean', 3, 3, 1, 1)),
    ('640x480_to_320x240_mean', 640, 480, 320, 240, 0, ('mean', 2, 2, 1, 1)),
    ('800x600_to_320x240_mean', 800, 600, 320, 240, 0, ('mean32',)),
]


def shrink_pixel(kernel, i, j):
    name, sw, sh, dw, dh, bar, m = kernel
    if j < bar or j >= dh - bar:
        return 0
    j -= bar
    mean = lambda ps: px4([sum(by4(p)[c] for p in ps) >> 2 for c in range(4)])
    if m[0] == 'pairs':
        return shrink_px(m[1] * (i // 2) + (i & 1), m[2] * j)
    if m[0] == 'pairs32':
        return shrink_px(m[1] * (i // 2) + (i & 1), steps32(j))
    x, y, dx, dy = (m[1] * i, m[2] * j, m[3], m[4]) if m[0] == 'mean' else (steps32(i), steps32(j), 1, 1)
    return mean([shrink_px(x, y), shrink_px(x + dx, y), shrink_px(x, y + dy), shrink_px(x + dx, y + dy)])


def maze_tick(s, t, v3, v4, v5, g, W=64, H=48):
    """One slide's tick: start x, y, cur x, y, dir, run start, steps, step ms."""
    sx, sy, cx, cy, d, ms, steps, step = s
    ms = t if ms == -1 else ms
    if t - ms < steps * step:
        k = tdiv(t - ms, step)
        cx, cy = sx + (k if d == 0 else -k if d == 1 else 0), sy + (k if d == 2 else -k if d == 3 else 0)
        if cx >= W:
            cx = W - 1
        elif cx <= 0:
            cx = 0
        elif cy >= H:
            cy = H - 1
        elif cy <= 0:
            cy = 0
        else:
            return sx, sy, cx, cy, d, ms, steps, step
    n = (d + g.rand() % 3) % 4
    n = 1 if cx == W - 1 and n == 0 else 0 if cx == 0 and n == 1 else 2 if cy == 0 and n == 3 else \
        3 if cy == H - 1 and n == 2 else n
    return cx, cy, cx, cy, n, t, v3 + g.rand() % v4, v5


MAZE_SIZES = [(64, 48), (64, 48), (100, 60), (100, 60), (40, 30)]


def maze_pixel(k, x, y):
    return ((y * MAZE_SIZES[k][0] + x + 1 + 1000 * k) * 2654435761) & 0xFFFFFF


def maze_cross_fade(v10, v11, v12, t):
    return max(0, min(255, int(v12 + tdiv(v11, 2) + math.sin(6.283185306 * cmod(t, v10) / v10) * tdiv(v11, 2))))


def maze_fade_pixels(v10, v11, v12, t, old=0x406080):
    """Slide 0 runs right at (10, 5), slide 1 down at (20, 30); strips of 3 from pictures 0, 1."""
    D, out = maze_cross_fade(v10, v11, v12, t), []
    for first, second, sx, sy in [(0, 1, 10, 6 + i) for i in range(3)] + [(1, 0, 20 + i, 31) for i in range(3)]:
        p = blit_px(old, maze_pixel(first, sx, sy), 255 - D)
        out.append(blit_px(p, maze_pixel(second, sx, sy), D) if D > 0 else p)
    return out


def maze_strips(mid, skew, t, v14, slides, v6, v7, v8, v9, w1, W=64):
    """Per slide: destination x, y, width, height, picture, source x, y, strip length."""
    E = max(w1 - W, 0)
    P = int(half(E) + half(E) * math.sin(6.283185306 * cmod(t, v14) / v14))
    k = (E - P) >> 1 if skew else 0
    out = []
    for i, (x, y, d) in enumerate(slides):
        n = int(v6 + 0 + tdiv(v9, 2) + math.sin(6.283185306 * cmod(t - i * v8, v7) / v7) * tdiv(v9, 2))
        g = n >> 1 if mid else 0
        out.append((x, y + k - g, 1, n, 2, x + P, y + 1, n) if d < 2 else (x - g, y, n, 1, 3, x + P, y + 1, n))
    return out


def maze_lines(pic1, pic2, v1, v2, v14, v15, t, D, segs, pts, old=0x30405060, W=64, H=48):
    """Line mode over `old`: the pan offsets and the pixels at pts. The lines are horizontal or
    vertical, so every step has fraction 0: near pixel weights K = k x 65535 / 256 rounded down
    and C = 65535 - K (y major) or 65535 - K rounded up (x major), far pixel K 65535, C 0."""
    Ex, Ey = MAZE_SIZES[pic1][0] - W, MAZE_SIZES[pic1][1] - H
    ax, ay = (v1 * Ex) >> 8, (v2 * Ey) >> 8
    ox = int(((Ex - ax) >> 1) + tdiv(ax, 2) + math.sin(6.283185306 * cmod(t, v14) / v14) * tdiv(ax, 2))
    oy = int(((Ey - ay) >> 1) + tdiv(ay, 2) + math.sin(6.283185306 * cmod(t, v15) / v15) * tdiv(ay, 2))
    frame = {}

    def sample(pic, x, y, op):
        w, h = MAZE_SIZES[pic]
        p = maze_pixel(pic, 0 if x + ox < 0 else (x + ox) % w, 0 if y + oy < 0 else (y + oy) % h) | 0xFF000000
        return px4([coltab((op & 255) >> 1, b) for b in by4(p)])

    def pair(at, c, near, xmajor):
        k, A = 255 - by4(c)[3], by4(c)[3]
        K = k * 65535 // 256 if near else 65535
        C = (65535 - (-(-k * 65535 // 256)) if xmajor else 65535 - K) if near else 0
        o = by4(frame.get(at, old))
        frame[at] = px4([(by4(c)[i] * C >> 16) + (o[i] * K >> 16) for i in range(3)]
                        + [min(255, o[3] + (A * C >> 16))])
    for (x0, y0), (x1, y1) in segs:
        xmajor = abs(x1 - x0) > abs(y1 - y0)
        steps = [(x, y0) for x in range(min(x0, x1), max(x0, x1) + 1)] if xmajor else \
            [(x0, y) for y in range(min(y0, y1), max(y0, y1) + 1)]
        for pic, op in ((pic1, D), (pic2, 255 - D)):
            for x, y in steps:
                c = sample(pic, x, y, op)
                pair((x, y), c, True, xmajor)
                pair((x, y + 1) if xmajor else (x + 1, y), c, False, xmajor)
    return ox, oy, [frame.get(p, old) for p in pts]


def line_aa(frame, W, H, x0, y0, x1, y1, rgb):
    """An opaque anti-aliased line whose ends lie on the screen: ends lowered to W - 2 and
    H - 2, the walk along the major axis from the exact start in 16.16, near and far pixel with
    weights adding to 65535."""
    assert 0 <= min(x0, x1) and max(x0, x1) < W and 0 <= min(y0, y1) and max(y0, y1) < H
    x0, x1, y0, y1 = min(x0, W - 2), min(x1, W - 2), min(y0, H - 2), min(y1, H - 2)
    xmajor = abs(x1 - x0) > abs(y1 - y0)
    a0, m0, a1, m1 = (x0, y0, x1, y1) if xmajor else (y0, x0, y1, x1)
    if a0 > a1:
        a0, m0, a1, m1 = a1, m1, a0, m0
    n = a1 - a0
    s = tdiv(m1 * 65536 - m0 * 65536, n) if n else 0
    for k in range(n + 1):
        acc = m0 * 65536 + k * s
        minor, f = acc >> 16, acc & 0xFFFF
        for far, keep in ((0, f), (1, 65535 - f)):
            x, y = (a0 + k, minor + far) if xmajor else (minor + far, a0 + k)
            d, c, out = frame[y * W + x], 65535 - keep, 0
            for shift, cv in ((16, rgb[0]), (8, rgb[1]), (0, rgb[2])):
                out |= ((cv * c >> 16) + (((d >> shift) & 255) * keep >> 16)) << shift
            frame[y * W + x] = (d & 0xFF000000) | out


def izocube_outline(x, y, a, b, c, rgb, bg, W, H):
    """The isometric box's outline: the top corner y - c cut to whole pixels, the three faces'
    corners from the cut offsets, each face's four edges drawn with their ends cut."""
    a, b, c = f32(a), f32(b), f32(c)
    ra, rb = int(a), int(-b)
    dx1, dy1 = int(ra * 0.8660253964992068), int(ra * -0.5000000126183913)
    dx2, dy2 = int(rb * 0.8660253964992068), int(rb * 0.5000000126183913)
    top = float(int(f32(y - c)))
    r2 = (x + dx1, f32(f32(top + dy1) + c))
    l2 = (x + dx2, f32(f32(top + dy2) + c))
    faces = [[(x, top), (x + dx1, top + dy1), r2, (r2[0] - dx1, f32(r2[1] - dy1))],
             [(x, top), (x + dx2, top + dy2), l2, (l2[0] - dx2, f32(l2[1] - dy2))],
             [(x, top), (x + dx1, top + dy1), (x + dx1 + dx2, top + dy1 + dy2), (x + dx2, top + dy2)]]
    frame = [bg] * (W * H)
    for face in faces:
        for k in range(4):
            p, q = face[k], face[(k + 1) % 4]
            line_aa(frame, W, H, int(p[0]), int(p[1]), int(q[0]), int(q[1]), rgb)
    return frame


def maze_rings(slides, n, v13, v16):
    """Centre, radius and opacity of each ring, in drawing order."""
    out = []
    for i in range(n):
        for j in range(n):
            (xi, yi), (xj, yj) = slides[i], slides[j]
            A = int(math.sqrt((xi - xj) ** 2 + (yi - yj) ** 2))
            if i != j and A < v13:
                out.append(((xi + xj) >> 1, (yi + yj) >> 1, 71 - A, (2 * A * v16) >> 8))
    return out

if __name__ == '__main__':
    print('packing 64 x 48, disc (32, 24) radius 14:', packing(64, 48, 32, 24, 14))
    fan = [(0, i + 1, i + 2) for i in range(9)]
    print('walks, fan of nine, steps 4 and 3, length 12, seed 3:', walks(fan, 4, 3, 12, 3))
    for prog in (200, 300, 400):
        print('tiles at', prog, tiles(prog, [(0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1)]))
    for W, H, T, x, y, col in ((160, 96, 7000, 0, 0, 0), (160, 96, 7000, 64, 0, 0), (160, 96, 7000, 32, 32, 1),
                               (160, 96, 7000, 128, 64, 0), (1280, 720, 123456, 0, 0, 1),
                               (1280, 720, 123456, 640, 352, 1), (1280, 720, 123456, 64, 352, 1),
                               (1280, 720, 123456, 1248, 704, 0), (1280, 720, 123456, 608, 0, 1),
                               (1280, 720, 123456, 32, 0, 0)):
        X, Y, gz = grid_node(x, y, W, H, T, col)
        print('grid node', W, H, T, x, y, col, int(X), int(Y), '%.9g' % gz, int(255 - gz / 2.35) & 255)
    for W, H, T in ((160, 96, 7000), (1280, 720, 123456)):
        print('grid', W, H, T, 'skipped, lines:', grid_counts(W, H, T))
    for row in tolvek_composite():
        print('composite', ', '.join(row))
    for v, t, fade, seed in (((20, 10, 9, 7, 30, 20, 40, 24, 1000, 100, 300, 120), 12345, 0, 77),
                             ((12, 16, 30, 5, 10, 4, 0, 0, 1000, 200, 500, 200), 4321, 0, 5),
                             ((30, 8, 11, 13, 500, 7, 16, 10, 1000, 60, 1000, 90), 2999, 0, 123),
                             ((30, 8, 11, 13, 20, 500, 16, 10, 1000, 60, 1000, 90), 2999, 0, 123)):
        print('block', v, t, block(v, t, fade, seed))
    vf = (24, 14, 6, 6, 20, 10, 8, 8, 100, 150, 700, 60)
    first = block(vf, 1230, 1, 99)
    print('block', vf, 1230, first)
    print('block', vf, 1280, block(vf, 1280, 1, 99, first[:6]))
    p = dict(v1=4, v2=2000, v3=700, v4=20, v5=90, v6=3, v7=13, v8=900, v9=500, v9_m=100, v9_s=1300,
             v9_a=240, v10=120, v11=800, v12=150, v13=170)
    for wP, hP, bands, t in ((100, 48, 0, 3777), (100, 48, 0, 150), (40, 48, 0, 3777), (40, 48, 0, 150),
                             (64, 80, 0, 3777), (100, 48, 1, 3777)):
        print('liner', wP, hP, bands, t, liner(p, t, wP, hP, bands))
    parts = [(3.5, -2.25, 960.0), (-7.0, 1.5, 900.0), (0.25, 4.0, 500.0), (-1.0, -1.0, 100.0)]
    for e in (4999, 1003, 2560, 3333):
        print('kiwologo 64 x 48 at', e, ['%.9g' % v if v is not None else None
                                         for p in kiwologo_flight(parts, 64, 48, e) for v in p])
    for index in (0, 64, 128, 256, 320):
        for f in (12.0, 100.0):
            print('extra3d spike', index, f, extra3d_spike((0.0, 0.0, 500.0), (0.5, -0.5, 0.5), index, f))
    for T in (0, 1000):
        print('extra3d tumble', T, extra3d_tumble((0.5, -0.25, 0.75), T))
    for row in memory_blends([(10, 90, 120, 0x11), (200, 40, 100, 0x22), (30, 250, 170, 0x33), (255, 160, 180, 0x44)],
                             [(60, 70, 50, 0x55), (140, 20, 140, 0x66), (90, 200, 130, 0x77), (250, 250, 60, 0x88)], 100):
        print('memory blend', row)
    X, Y = (20, 30, -15), (10, -8, 25)
    X2, Y2 = (40, -33, 9), (30, 11, -27)
    for layer, lin, xs, ys, T, D, Hd, F, times, w in (
            (1, 1, X, Y, 1000, 1000, 500, 800, (900, 1300, 1999, 2000, 2500, 2501, 2900, 3299, 4000), (0,) * 4),
            (1, 0, X, Y, 1000, 1000, 500, 800, (900, 1300, 1999, 2500, 2501, 2900, 3300), (0,) * 4),
            (2, 1, X2, Y2, 5000, 1100, 900, 1300, (5000, 5555, 7001, 7777), (0,) * 4),
            (2, 0, X2, Y2, 5000, 1100, 900, 1300, (5555, 7001, 7777, 9000), (0,) * 4),
            (1, 1, (30, 0, 0), (20, 0, 0), 0, 0, 0, 0, (1250, 1700, 2222), (12, 1000, 7, 400)),
            (1, 0, X, Y, 1000, 1000, 500, 800, (1450,), (5, 300, 3, 700))):
        print('alfapic layer', layer, 'linear' if lin else 'sine', xs, ys, (T, D, Hd, F), 'wobble', w, 'at',
              [(t, alfapic_position(lin, xs, T, D, Hd, F, t, w[0], w[1]),
                alfapic_position(lin, ys, T, D, Hd, F, t, w[2], w[3])) for t in times])
    print('alfapic pan of 100 x 60:', [(x, y, alfapic_pan(100, 60, x, y)) for x, y in
                                       ((512, 512), (1024, 1024), (300, 700), (-100, 2000), (5000, -7))],
          'of 8 x 6:', alfapic_pan(8, 6, 900, 900))
    for blend, level in ((0, 100), (1, 100), (1, 30), (2, 100), (2, 50), (3, 60), (3, 200), (4, 100),
                         (4, 200), (5, 100), (5, 127), (5, 200), (6, 100), (6, 127), (6, 200), (7, 40),
                         (7, 200), (8, 100), (9, 100)):
        f, w = alfapic_mix(blend, level)
        print('alfapic mix', blend, level, 'frame', ', '.join('0x%06X' % v for v in f))
        print('   work', ', '.join('0x%06X' % v for v in w))
    for v, start, t, off in (((10, 10, 0, 640, 640, 1000, 2000), 1000, 1437, 5),
                             ((0, 10, 1, 0, 0, 1000, 2000), 1000, 1437, 5),
                             ((0, 10, 1, 0, 0, 1000, 2000), 1000, 1437, 0),
                             ((50000, 3, 7, 100, 30, 900, 1300), 0, 100000, 11),
                             ((7, 4, 0, 0, 0, 1000, 2000), 5000, 3999, 3),
                             ((3, 1, 2, 50, 8, 333, 777), 200, 12345, 0)):
        print('scheme roll', v, 'start', start, 't', t, 'off_x', off, '->', scheme_roll(v, start, t, off, 40))
    for typ, v, t, W, H in ((3, (0, 1000, 0, 1000), 1100, 100, 60), (3, (0, 700, 0, 1000), 5432, 100, 60),
                            (4, (0, 1000, 0, 1000), 1100, 100, 60), (4, (0, 1000, 0, 3000), 2500, 100, 60),
                            (5, (0, 1000, 0, 3000), 1100, 100, 60), (5, (0, 777, 0, 2000), 1999, 100, 60),
                            (1, (0, 0, 0, 20, 30, 1000, 2000, 1000, 2000), 1250, 200, 150),
                            (1, (0, 0, 0, 24, 6, 700, 1100, 1300, 900), 4321, 200, 150)):
        x, y, ww, wh, px = scheme_window(typ, v, t, W, H)
        print('scheme window', typ, v, t, (x, y, ww, wh), ', '.join('0x%08X' % q for q in px))
    for args in ((200, 3, 2, 1000, 77, 1234), (180, 2, 2, 700, 1000, 4321), (0, 3, 2, 1000, 0, 10)):
        print('scheme tiles', args,
              ', '.join('{%d, %d, %d, %d, 0x%08X}' % tl for tl in scheme_tiles(*args, 100, 60)))
    pts = [(0, 0), (1, 0), (0, 95), (0, 96), (1, 97), (1023, 96), (500, 300), (1023, 671), (0, 672), (777, 767)]
    for case in ((1, 0, 0, 0, 719), (0, 0, 0, 100, 199), (0, 1, 160, 0, 719), (1, 0, 0, 100, 199),
                 (0, 1, 160, 100, 199), (1, 1, 160, 0, 719), (0, 0, 0, 0, 719)):
        print('output fill', case,
              ', '.join('kOld' if v is None else '0x%08X' % v for v in output_fill(*case, pts)))
    for k in SHRINK_KERNELS:
        dw, dh, bar = k[3], k[4], k[5]
        pts = ([(0, 0), (dw - 1, bar - 1), (0, bar), (1, bar), (3, bar + 1), (dw - 2, bar + 2),
                (dw - 1, dh - bar - 1), (5, dh - bar), (dw - 1, dh - 1)] if bar else
               [(0, 0), (1, 0), (3, 1), (2, 3), (dw - 2, 2), (dw - 1, dh - 2), (dw - 1, dh - 1)])
        print('shrink', k[0], ', '.join('{%d, %d, 0x%08X}' % (i, j, shrink_pixel(k, i, j)) for i, j in pts))
    for s, t, seed in (((30, 20, 31, 20, 1, 1000, 10, 20), 1130, 1),
                       ((30, 10, 30, 19, 2, 1000, 10, 20), 1200, 6),
                       ((3, 20, 5, 20, 1, 1000, 10, 20), 1065, 2),
                       ((0, 20, 0, 20, 0, 1000, 10, 20), 1010, 6),
                       ((0, 20, 0, 20, 0, 1000, 10, 20), 1010, 1),
                       ((0, 20, 0, 20, 0, 1000, 10, 20), 1020, 1),
                       ((60, 20, 62, 20, 0, 1000, 10, 20), 1080, 1),
                       ((60, 20, 62, 20, 0, 1000, 10, 20), 1100, 2),
                       ((63, 10, 63, 12, 2, 1000, 10, 20), 1060, 1),
                       ((20, 0, 19, 0, 1, 1000, 10, 20), 1040, 1),
                       ((10, 45, 10, 46, 2, 1000, 10, 20), 1060, 1),
                       ((10, 45, 10, 46, 2, 1000, 10, 20), 1080, 2),
                       ((10, 47, 10, 47, 1, 1000, 10, 20), 1040, 1),
                       ((1, 1, 1, 1, 3, 1000, 10, 20), 1020, 2),
                       ((30, 20, 0, 0, 0, -1, 10, 20), 1500, 1),
                       ((62, 0, 62, 0, 0, 1000, 10, 20), 1060, 6)):
        print('maze tick', s, 't', t, 'seed', seed, '->', maze_tick(s, t, 5, 9, 25, Rand(seed)))
    for v10, v11, v12, t in ((1, 0, 100, 5000), (1, 0, 255, 5000), (1000, 80, 100, 1250), (1000, 200, 10, 1750),
                             (700, 90, 60, 3000)):
        print('maze cross-fade', (v10, v11, v12, t),
              ', '.join('0x%06X' % q for q in maze_fade_pixels(v10, v11, v12, t)))
    for mid, skew, t in ((0, 0, 1100), (1, 0, 1100), (0, 1, 1100), (1, 1, 1100), (1, 1, 1630)):
        print('maze strips mid', mid, 'skew', skew, 't', t,
              maze_strips(mid, skew, t, 1000, [(30, 10, 1), (40, 25, 3), (50, 40, 0)], 5, 1000, 250, 6, 100))
    pts = [(5, 20), (12, 20), (13, 20), (17, 20), (19, 20), (40, 20), (5, 21), (40, 21), (41, 20), (4, 20),
           (50, 5), (50, 30), (51, 17), (50, 31), (49, 17)]
    for pic1, pic2, v1, v2 in ((2, 4, 128, 256), (4, 2, 128, 128)):
        ox, oy, px = maze_lines(pic1, pic2, v1, v2, 1000, 3000, 1250, 90,
                                [((5, 20), (40, 20)), ((50, 5), (50, 30))], pts)
        print('maze lines', pic1, pic2, 'offsets', ox, oy,
              ', '.join('{%d, %d, 0x%08X}' % (x, y, q) for (x, y), q in zip(pts, px)))
    for n, v13, v16 in ((3, 45, 128), (3, 21, 200), (4, 45, 128)):
        print('maze rings', n, v13, v16, maze_rings([(10, 10), (22, 26), (60, 45), (12, 12)], n, v13, v16))
    W, H = 40, 32
    outline = izocube_outline(20, 22, 6.7, 5.2, 7.6, (200, 100, 50), 0x10203040, W, H)
    print('izocube outline 40 x 32, (20, 22), extents 6.7, 5.2, 7.6: fnv 0x%016X' % fnv(outline),
          ', '.join('{%d, %d, 0x%08X}' % (x, y, outline[y * W + x]) for x, y in
                    ((21, 9), (20, 10), (16, 12), (23, 15), (25, 18), (24, 18), (25, 19), (20, 21), (20, 22),
                     (21, 16))))
    twister()
