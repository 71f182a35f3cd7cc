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
(disp_output_rules_test.cpp); the spectrum overlays' frames (overlay_spectrum_test.cpp), every
field of the combo cross-fade at its turning points (combo_fade_worked.h, printed by
"python3 worked_values.py combo"), the spectrum source's line patterns and deformed shape
(spectrum_scenes_test.cpp), zq-3d's placement, fold and scatter (zq3d_place_test.cpp), extra3d's
model placements (extra3d_test.cpp), gridconnect's layers and frames (gridconnect_test.cpp) and
the logo ribbon's frames (kiwologo_test.cpp). Frames are held as FNV-1a hashes of their 32-bit
pixels (tests/pixels_fnv.h) with a few pixels. More sources' values: worked_values_sources.py.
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
    frame = Frame(W, H, bg)
    for face in faces:
        for k in range(4):
            p, q = face[k], face[(k + 1) % 4]
            line_aa(frame, int(p[0]), int(p[1]), int(q[0]), int(q[1]), rgb, 255, 0)
    return frame.px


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


# ---- Line patterns, overlays, cross-fades and 3D placements -----------------------------------
# The anti-aliased line walk (its clipper included), the spectrum overlays, the combo cross-fade
# rules, the software 3D pipeline's matrices, cull and projection, the spectrum scenes 0 and 4,
# zq-3d's placement and face effects, extra3d's placements, gridconnect's frames, the triangle
# fillers and the logo ribbon.

def clip_line(x0, y0, x1, y1, W, H):
    """The region-code clipper whose cuts clamp: the four ends, or None when wholly outside."""
    dx, dy = f32(x1 - x0), f32(y1 - y0)
    code = lambda x, y: (1 if y < 0 else 0) | (2 if y >= H else 0) | (4 if x >= W else 0) | (8 if x < 0 else 0)
    clamp = lambda v, hi: 0 if v < 0 else hi if v > hi else v

    def cut(x, y, c):
        if c & 4:
            x, y = W - 1, clamp(int(f32(f32(f32(f32(W - 1 - x) / dx) * dy) + f32(y))), H - 1)
        if c & 8:
            x, y = 0, clamp(int(f32(f32(f32(f32(-x) / dx) * dy) + f32(y))), H - 1)
        if c & 1:
            x, y = clamp(int(f32(f32(f32(f32(-y) / dy) * dx) + f32(x))), W - 1), 0
        if c & 2:
            x, y = clamp(int(f32(f32(f32(f32(H - 1 - y) / dy) * dx) + f32(x))), W - 1), H - 1
        return x, y
    c0, c1 = code(x0, y0), code(x1, y1)
    if not c0 and not c1:
        return x0, y0, x1, y1
    if c0 & c1:
        return None
    if c0:
        x0, y0 = cut(x0, y0, c0)
    c1 = code(x1, y1)
    if c1:
        x1, y1 = cut(x1, y1, c1)
    return x0, y0, x1, y1


class Frame:
    """W x H pixels of 32 bits (B, G, R, fourth byte), filled with `fill`."""
    def __init__(self, W, H, fill=0):
        self.W, self.H, self.px = W, H, [fill] * (W * H)

    def at(self, x, y):
        return self.px[y * self.W + x]

    def hash(self):
        return fnv(self.px)


def line_aa(F, x0, y0, x1, y1, rgb, opacity, skip, step=1):
    """The anti-aliased pair walk: cut to the screen, ends lowered to W - 2, H - 2, 16.16 minor
    coordinate from the exact start; near weight f + k (65535 - f) / 256 kept, far 65535 - f +
    k f / 256 kept."""
    W, H = F.W, F.H
    if W < 2 or H < 2:
        return
    c = clip_line(x0, y0, x1, y1, W, H)
    if c is None:
        return
    x0, y0, x1, y1 = min(c[0], W - 2), min(c[1], H - 2), min(c[2], W - 2), min(c[3], H - 2)
    dx, dy = x1 - x0, y1 - y0
    xm = abs(dx) > abs(dy)
    if (x0 > x1) if xm else (y0 > y1):
        x0, y0, x1, y1 = x1, y1, x0, y0
    start, n, m0, m1 = (x0, x1 - x0, y0, y1) if xm else (y0, y1 - y0, x0, x1)
    if n < skip:
        return
    s = tdiv(m1 * 65536 - m0 * 65536, n) if n else 0
    k_ = 255 - (opacity & 255)
    bgr = (rgb[2], rgb[1], rgb[0])
    k = skip
    while k <= n:
        a = m0 * 65536 + k * s
        minor, f = a >> 16, a & 0xFFFF
        near = (start + k, minor) if xm else (minor, start + k)
        far = (near[0], near[1] + 1) if xm else (near[0] + 1, near[1])
        K1 = f + (k_ * (65535 - f) >> 8)
        K2 = (65535 - f) + (k_ * f >> 8)
        for (x, y), K in ((near, K1), (far, K2)):
            C, p = 65535 - K, F.px[y * W + x]
            out = p & 0xFF000000
            for ch in range(3):
                d = (p >> (8 * ch)) & 255
                out |= (((bgr[ch] * C) >> 16) + ((d * K) >> 16)) << (8 * ch)
            F.px[y * W + x] = out
        if n - k < step:
            break
        k += step


WHITE = (255, 255, 255)


def fft_branch(F, spec, x0, y0, angle, size, level, depth):
    if level <= 0:
        return
    S, C = math.sin(angle), math.cos(angle)
    K, L, a = f32(size * 2047), f32(level), level * 255 // 2047
    sign, x, y = 1.0, x0, y0
    for i in range(0, 511, 2):
        v = int(f32(f32(f32(spec[i]) * K) / L))
        w = int(f32(f32(f32(spec[i + 1]) * K) / L))
        nx, ny = int(x + S * v + C * w), int(y + C * v - S * w)
        if i > 0:
            if a > 0:
                line_aa(F, x, y, nx, ny, WHITE, a, 1)
            if i in (128, 256, 384) and depth > 0:
                fft_branch(F, spec, nx, ny, f32(sign * (angle + 0.392699081625)), size * 80 // 100, level, depth - 1)
                sign = -sign
        x, y = nx, ny


def fft_lines(F, spec, level, param):
    cx, cy = (640, 360) if param == 0 else (param & 1023, (param >> 10) & 1023)
    for k in range(8):
        fft_branch(F, spec, cx, cy, f32(k * 0.78539816325), 40, level, 2)


def fft_osci_lines(F, spec, level, param):
    """The spikes only (lines on, rings off)."""
    cx, cy = (F.W // 2, F.H // 2) if param == 0 else (param & 1023, (param >> 10) & 1023)
    a, L = level * 255 // 2047, f32(level)
    for i in range(128):
        h = int(f32(f32(f32(spec[i]) * f32(2047000)) / L))
        ai = (a * 127 - i * a) >> 7
        r, l = cx + 4 * i, cx - 4 * i - 1
        for seg in ((r, cy, r, cy - h), (r, cy - h, r + 4, cy), (r, cy, r, cy + h), (r, cy + h, r + 4, cy),
                    (l, cy, l, cy - h + 1), (l, cy - h + 1, l - 4, cy + 1), (l, cy, l, cy + h + 1),
                    (l, cy + h + 1, l - 4, cy + 1)):
            line_aa(F, *seg, WHITE, ai, 0)


def one_bin_spectrum(bins):
    s = [0.0] * 1024
    for i, v in bins.items(): s[i] = f32(v)
    return s
OVERLAY_FILL = 0x00203040
OVERLAY_CASES = [('lines', 80, 60, 2, 0.17, 2047, 40, 30),
         ('lines', 80, 60, 3, 0.17, 1500, 40, 30),
         ('lines', 80, 60, 200, 0.17, 2047, 40, 30),
         ('lines', 80, 60, 130, 0.11, 900, 40, 30),
         ('osci', 1040, 40, 5, 0.0123, 2047, 520, 18),
         ('osci', 1040, 40, 9, 0.007, 1000, -1, -1)]
def overlay_table():
    out = []
    for kind, W, H, b, v, level, cx, cy in OVERLAY_CASES:
        param = 0 if cx < 0 else cx | cy << 10
        if kind == 'osci' and param:
            param |= 1 << 24
        F = Frame(W, H, OVERLAY_FILL)
        (fft_lines if kind == 'lines' else fft_osci_lines)(F, one_bin_spectrum({b: v}), level, param)
        changed = [(i % W, i // W, p) for i, p in enumerate(F.px) if p != OVERLAY_FILL]
        probes = [changed[k * (len(changed) - 1) // 7] for k in range(8)]
        out.append((kind, W, H, b, v, level, param, F.hash(), len(changed), probes))
    return out


# draft of the combo cross-fade worked values
COMBO_T, COMBO_H = 50, 25
COMBO_TIMES = (0, COMBO_H - 1, COMBO_H, COMBO_T - 1)

COMBO_A = ['trash_color[%d]' % i for i in range(6)] + [
    'trashhold_level', 'dither_level', 'zoom2x_pos_x', 'zoom2x_pos_y', 'red_level', 'green_level',
    'blue_level', 'strobo_delay', 'plane3d_angle_x', 'plane3d_angle_y', 'plane3d_angle_z', 'plane3d_scale',
    'plane3d_pos_x', 'plane3d_pos_y', 'kaleido_rot', 'kaleido_pos_x', 'kaleido_pos_y']
COMBO_B = [('zoom', 'zoom_size', 0), ('mosaic', 'mosaic_size', 0), ('hue', 'hue_level', 0),
            ('posterize', 'posterize_level', 0), ('pixelate_interpol', 'pixelate_interpol_size', 0),
            ('emboss_blur', 'emboss_blur_size', 0), ('tile', 'tile_size', 0),
            ('saturation', 'saturation_level', 64), ('gamma', 'gamma_level', 127), ('gausian', 'gausian_size', 4)]
COMBO_C = [('offset', 'offset_level', 'offset_map', 0), ('luma_blur', 'luma_blur_size', 'luma_blur_type', 0),
            ('luma_pixel', 'luma_pixel_size', 'luma_pixel_type', 0),
            ('vertical3d', 'vertical3d_size', 'vertical3d_type', 0),
            ('sphere3d', 'sphere3d_size', 'sphere3d_type', 0), ('stretch', 'stretch_level', 'stretch_type', 0),
            ('copper', 'copper_level', 'copper_type', 0), ('feedback', 'feedback_level', 'feedback_fader', 0),
            ('merge', 'merge_level', 'merge_fader', 0), ('emboss', 'emboss_level', 'emboss_type', 0),
            ('vectorize', 'vectorize_level', 'vectorize_type', 200), ('kaleido', 'kaleido_size', 'kaleido_type', 256)]
COMBO_D = ['trashhold_mix', 'dither_type', 'blur', 'blur_size', 'mosaic816', 'mosaic816_type', 'zoom2x', 'gray',
            'nega', 'strobo', 'strobo_xfd', 'font', 'font_face', 'font_mix', 'raster', 'raster_type', 'modulo',
            'modulo_type', 'copper_shade']
COMBO_E = [('trashhold', 'delux_trashhold', None), ('dither', 'delux_dither', None),
            ('difference', 'delux_difference', 'difference_type'), ('flip_hor', 'delux_flip_hor', None),
            ('flip_ver', 'delux_flip_ver', None), ('mirror_hor', 'delux_mirror_hor', None),
            ('mirror_ver', 'delux_mirror_ver', None), ('mirror_hor_cross', 'delux_mirror_hor_cross', None),
            ('mirror_ver_cross', 'delux_mirror_ver_cross', None)]
COMBO_F_BYTES = ['zoom_size_gen', 'mosaic_size_gen', 'trashhold_level_gen', 'posterize_level_gen', 'dither_level_gen',
           'red_level_gen', 'green_level_gen', 'blue_level_gen', 'hue_level_gen', 'vertical3d_size_gen',
           'sphere3d_size_gen', 'luma_pixel_size_gen', 'luma_blur_size_gen', 'emboss_blur_size_gen',
           'pixelate_interpol_size_gen', 'offset_level_gen', 'gausian_size_gen', 'countour_step_gen',
           'feedback_level_gen', 'gamma_level_gen', 'merge_level_gen', 'saturation_level_gen',
           'histodistort_level_gen', 'vectorize_level_gen', 'copper_level_gen', 'kaleido_size_gen',
           'tile_size_gen', 'plane3d_angle_gen', 'plane3d_angle_control']
COMBO_F_GENS = ['pe_gen_set[%d].%s' % (g, f) for g in range(4) for f in ('rand', 'sin', 'freq', 'hold')]
# Not listed: they keep the stage's value until the fade ends.
COMBO_KEPT = ['median', 'median_level', 'sharpen', 'rgb_split', 'grad_map', 'overlay', 'block_swap', 'pixel_sort', 'crt',
        'anaglyph', 'histodistort', 'histodistort_level', 'emboss_x', 'emboss_y', 'allfx',
        'pe_gen_set[0].wave', 'pe_gen_set[3].off', 'pe_gen_set[4].rand', 'pe_gen_set[5].hold', 'order[7]']


def combo_lerp(a, b, t):
    return a + tdiv((b - a) * t, COMBO_T)


def combo_ramp(a, b, u):
    return a + tdiv((b - a) * u, COMBO_H)


def combo_rule_b(S, G, sw, lv, N, t):
    a = S[lv] if S[sw] else N
    b = G[lv] if G[sw] else N
    return {lv: combo_lerp(a, b, t), sw: S[sw] if S[sw] else G[sw]}


def combo_rule_c(S, G, sw, lv, ty, N, t):
    a = S[lv] if S[sw] else N
    b = G[lv] if G[sw] else N
    if S[sw] and G[sw] and S[ty] != G[ty] and S[lv] != 0 and G[lv] != 0:
        if t < COMBO_H:
            return {lv: combo_ramp(a, N, t), ty: S[ty], sw: S[sw]}
        return {lv: combo_ramp(N, b, t - COMBO_H), ty: G[ty], sw: S[sw]}
    return {lv: combo_lerp(a, b, t), sw: S[sw] if S[sw] else G[sw], ty: G[ty] if G[sw] and G[lv] else S[ty]}


def combo_rule_c16(S, G, t):
    sw, lv, ty = 'countour', 'countour_step', 'countour_type'
    son, gon = S[sw] != 0, G[sw] != 0
    if son and gon:
        return combo_rule_c(S, G, sw, lv, ty, 16, t)
    if not son and not gon:
        return {lv: 16, sw: S[sw], ty: S[ty]}
    if gon:
        if t < COMBO_H:
            return {lv: 16, sw: S[sw], ty: S[ty]}
        return {lv: combo_ramp(16, G[lv], t - COMBO_H), sw: G[sw], ty: G[ty] if G[lv] else S[ty]}
    if t < COMBO_H:
        return {lv: combo_ramp(S[lv], 16, t), sw: S[sw], ty: S[ty]}
    return {lv: 16, sw: G[sw], ty: G[ty]}


def combo_rule_e(S, G, sw, tr, comp, delux, t):
    out = {}
    if not delux:
        out[sw] = S[sw] if t < COMBO_H else G[sw]
        if comp:
            out[comp] = S[comp] if t < COMBO_H else G[comp]
        out[tr] = 0
        return out
    son, gon = S[sw] != 0, G[sw] != 0
    out[sw] = S[sw] if son else G[sw]
    out[tr] = 2 if not son and gon else 1 if son and not gon else 0
    if comp:
        out[comp] = G[comp] if not son and gon else S[comp] if son and not gon else (S[comp] if t < COMBO_H else G[comp])
    return out


def combo_expected(S, G, end, delux, t):
    P = {}
    P['pos_x'] = combo_lerp(S['pos_x'], end[0], t)
    P['pos_y'] = combo_lerp(S['pos_y'], end[1], t)
    for f in COMBO_A + ['pos[%d].%s' % (i, c) for i in range(60) for c in 'xy']:
        P[f] = combo_lerp(S[f], G[f], t)
    for sw, lv, N in COMBO_B:
        P.update(combo_rule_b(S, G, sw, lv, N, t))
    for sw, lv, ty, N in COMBO_C:
        P.update(combo_rule_c(S, G, sw, lv, ty, N, t))
    P.update(combo_rule_c16(S, G, t))
    for f in COMBO_D + COMBO_F_BYTES:
        P[f] = S[f] if t < COMBO_H else G[f]
    P['zoom2x_target'] = P['zoom2x']
    for sw, tr, comp in COMBO_E:
        P.update(combo_rule_e(S, G, sw, tr, comp, delux, t))
    for f in COMBO_F_GENS:
        P[f] = S[f] - tdiv(S[f] * t, COMBO_H) if t < COMBO_H else tdiv(G[f] * (t - COMBO_H), COMBO_H)
    P['plane3d'] = S['plane3d'] | G['plane3d']
    for f in COMBO_KEPT:
        P[f] = S[f]
    return P


def combo_wrap(v, n):
    while v < 0:
        v += n
    while v >= n:
        v -= n
    return v


def combo_scenario_one():
    """Start block S and target G of the first fade: every listed field differs, the switched
    groups meet each case of their rules."""
    S, G = {}, {}
    for k, f in enumerate(COMBO_A):
        S[f], G[f] = 10 + 7 * k - (40 if 'plane3d_angle' in f else 0), 200 - 11 * k
    for i in range(60):
        S['pos[%d].x' % i], G['pos[%d].x' % i] = 3 * i, 400 - 5 * i
        S['pos[%d].y' % i], G['pos[%d].y' % i] = 300 - 2 * i, 7 * i - 90
    S['pos_x'], G['pos_x'], S['pos_y'], G['pos_y'] = 50, 10, 3, 5
    S['shift_x'], G['shift_x'], S['shift_y'], G['shift_y'], S['shift_delay'], G['shift_delay'] = 0, 3, 0, -2, 0, 128
    b = {'zoom': (1, 40, 2, 90), 'mosaic': (0, 33, 1, 60), 'hue': (3, 120, 0, 7), 'posterize': (0, 5, 0, 9),
         'pixelate_interpol': (1, 12, 1, 4), 'emboss_blur': (0, 9, 1, 21), 'tile': (1, 30, 0, 2),
         'saturation': (1, 164, 0, 10), 'gamma': (0, 50, 1, 27), 'gausian': (0, 10, 0, 20)}
    for sw, lv, N in COMBO_B:
        S[sw], S[lv], G[sw], G[lv] = b[sw]
    c = {'offset': (1, 100, 1, 1, 60, 2), 'luma_blur': (0, 9, 0, 1, 40, 2), 'luma_pixel': (1, 30, 3, 0, 11, 1),
         'vertical3d': (1, 10, 2, 1, 70, 2), 'sphere3d': (1, 0, 1, 1, 50, 4), 'stretch': (0, 3, 1, 0, 5, 2),
         'copper': (1, 80, 2, 1, 0, 3), 'feedback': (1, 200, 0, 2, 100, 1), 'merge': (0, 20, 1, 1, 0, 2),
         'emboss': (1, 100, 1, 1, 60, 3), 'vectorize': (1, 120, 0, 1, 250, 1), 'kaleido': (0, 100, 1, 1, 64, 2)}
    for sw, lv, ty, N in COMBO_C:
        S[sw], S[lv], S[ty], G[sw], G[lv], G[ty] = c[sw]
    S['countour'], S['countour_step'], S['countour_type'] = 0, 40, 2
    G['countour'], G['countour_step'], G['countour_type'] = 1, 40, 1
    for k, f in enumerate(COMBO_D):
        S[f], G[f] = k % 3, 3 + k
    e = {'trashhold': (1, 0), 'dither': (0, 1), 'difference': (1, 0), 'flip_hor': (0, 0), 'flip_ver': (1, 1),
         'mirror_hor': (0, 1), 'mirror_ver': (1, 0), 'mirror_hor_cross': (2, 0), 'mirror_ver_cross': (0, 3)}
    for sw, tr, comp in COMBO_E:
        S[sw], G[sw] = e[sw]
        S[tr], G[tr] = 7, 9
    S['difference_type'], G['difference_type'] = 1, 2
    for k, f in enumerate(COMBO_F_BYTES):
        S[f], G[f] = k + 1, 30 - k
    for k, f in enumerate(COMBO_F_GENS):
        S[f], G[f] = 100 - 6 * k, 3 + 8 * k
    S['plane3d'], G['plane3d'] = 1, 2
    for k, f in enumerate(COMBO_KEPT):
        S[f], G[f] = 2 + k, 40 + k
    S['zoom2x_target'], G['zoom2x_target'] = 5, 6
    return S, G


def combo_scenarios():
    S, G = combo_scenario_one()
    out = [('towards the target, delux off', S, G, 0, None)]
    out.append(('back towards the start, delux on', G, S, 1, None))
    S3, G3 = dict(S), dict(G)
    S3.update(countour=1, countour_step=40, countour_type=1, difference=1, difference_type=1)
    G3.update(countour=2, countour_step=10, countour_type=2, difference=3, difference_type=2)
    out.append(('contour and difference on at both ends, delux on', S3, G3, 1,
                ['countour', 'countour_step', 'countour_type', 'difference', 'difference_type', 'delux_difference']))
    S4, G4 = dict(S), dict(G)
    S4.update(countour=0, countour_step=40, countour_type=1, difference=2, difference_type=1)
    G4.update(countour=0, countour_step=10, countour_type=2, difference=0, difference_type=2)
    out.append(('contour off at both ends, difference switching off, delux on', S4, G4, 1,
                ['countour', 'countour_step', 'countour_type', 'difference', 'difference_type', 'delux_difference']))
    return out


def combo_table():
    blocks = []
    for name, S, G, delux, only in combo_scenarios():
        end = (combo_wrap(G['pos_x'] + tdiv(G['shift_x'] * (256 - G['shift_delay']) * 50, 256), 64),
               combo_wrap(G['pos_y'] + tdiv(G['shift_y'] * (256 - G['shift_delay']) * 50, 256), 32))
        at = [combo_expected(S, G, end, delux, t) for t in COMBO_TIMES]
        fields = only or list(at[0].keys())
        if not only:
            fields += ['shift_x', 'shift_y', 'shift_delay']
        rows = []
        for f in fields:
            e = [S[f]] * 4 if f.startswith('shift') else [a[f] for a in at]
            rows.append('{CF(%s), %d, %d, {%s}}' % (f, S[f], G[f], ', '.join(str(v) for v in e)))
        blocks.append((name, delux, rows))
    return blocks


def combo_header():
    out = ['// Worked values of the combo cross-fade, from its rules alone (tests/worked_values.py combo):',
           '// per fade, each field\'s start and target value and the stage\'s value at t = 0, H - 1, H and',
           '// T - 1 of a fade of T = 50 steps (H = 25).', '#pragma once', '#include <cstddef>',
           '#include <cstdint>', '#include <utility>', '', '#include "posteffects/chain/pe_settings.h"', '',
           '// A field of the settings block, by name, place and size (1 or 4 bytes).',
           'struct combo_fade_field {', '  const char* name;', '  size_t offset, size;', '};',
           '#define CF(m) combo_fade_field{#m, offsetof(pe_settings, m), sizeof(std::declval<pe_settings&>().m)}', '',
           'struct combo_fade_row {', '  combo_fade_field field;', '  int32_t start, target;',
           '  int32_t at[4];  // t = 0, 24, 25, 49', '};', '']
    for k, (name, delux, rows) in enumerate(combo_table()):
        out.append('// %s' % name[0].upper() + name[1:] + '.')
        out.append('inline const combo_fade_row combo_fade_%d[] = {' % (k + 1))
        out += ['    %s,' % r for r in rows]
        out.append('};')
        out.append('inline constexpr uint8_t combo_fade_%d_delux = %d;' % (k + 1, delux))
        out.append('')
    return '\n'.join(out)


def sinf(x): return f32(math.sin(f32(x)))
def cosf(x): return f32(math.cos(f32(x)))

def identity():
    m = [0.0] * 16
    m[0] = m[5] = m[10] = m[15] = 1.0
    return m

def multiply(a, b):
    """out = a x b, column-major, each element summed left to right in single precision."""
    t = [0.0] * 16
    for c in range(4):
        for r in range(4):
            s = f32(a[r] * b[4 * c])
            s = f32(s + f32(a[4 + r] * b[4 * c + 1]))
            s = f32(s + f32(a[8 + r] * b[4 * c + 2]))
            s = f32(s + f32(a[12 + r] * b[4 * c + 3]))
            t[4 * c + r] = s
    return t

def rotate(m, axis, angle):
    c, s = cosf(angle), sinf(angle)
    x = identity()
    if axis == 'x':
        x[5], x[6], x[9], x[10] = c, s, -s, c
    elif axis == 'y':
        x[0], x[2], x[8], x[10] = c, -s, s, c
    else:
        x[0], x[1], x[4], x[5] = c, s, -s, c
    return multiply(m, x)

def translate(m, x, y, z):
    t = identity()
    t[12], t[13], t[14] = f32(x), f32(y), f32(z)
    return multiply(m, t)

def scale_w(m, s):
    t = identity()
    t[15] = f32(s)
    return multiply(m, t)

def invert_affine(m):
    m_ = m
    mul = lambda a, b: f32(a * b)
    sub = lambda a, b: f32(a - b)
    d0 = sub(mul(m_[5], m_[10]), mul(m_[6], m_[9]))
    d1 = sub(mul(m_[2], m_[9]), mul(m_[1], m_[10]))
    d2 = sub(mul(m_[1], m_[6]), mul(m_[2], m_[5]))
    det = f32(f32(mul(m_[0], d0) + mul(m_[4], d1)) + mul(m_[8], d2))
    d4 = sub(mul(m_[6], m_[8]), mul(m_[4], m_[10]))
    d5 = sub(mul(m_[0], m_[10]), mul(m_[2], m_[8]))
    d6 = sub(mul(m_[2], m_[4]), mul(m_[0], m_[6]))
    d8 = sub(mul(m_[4], m_[9]), mul(m_[5], m_[8]))
    d9 = sub(mul(m_[1], m_[8]), mul(m_[0], m_[9]))
    d10 = sub(mul(m_[0], m_[5]), mul(m_[1], m_[4]))
    d0, d1, d2, d4, d5, d6, d8, d9, d10 = [f32(v / det) for v in (d0, d1, d2, d4, d5, d6, d8, d9, d10)]
    s3 = lambda a, b, c: f32(f32(a + b) + c)
    return [d0, d1, d2, 0.0, d4, d5, d6, 0.0, d8, d9, d10, 0.0,
            -s3(mul(m_[12], d0), mul(m_[13], d4), mul(m_[14], d8)),
            -s3(mul(m_[12], d1), mul(m_[13], d5), mul(m_[14], d9)),
            -s3(mul(m_[12], d2), mul(m_[13], d6), mul(m_[14], d10)), 1.0]

def apply(a, x, y, z, w=True):
    s = lambda *t: f32(f32(f32(t[0] + t[1]) + t[2]) + (t[3] if len(t) > 3 else 0.0)) if len(t) > 3 else f32(f32(t[0] + t[1]) + t[2])
    p = lambda r: [f32(a[r] * x), f32(a[4 + r] * y), f32(a[8 + r] * z)] + ([a[12 + r]] if w else [])
    return tuple(s(*p(r)) for r in range(3))

def transform_plane(pl, m):
    a, b, c, d = pl
    px = py = pz = 0.0
    if d != 0.0:
        if a != 0.0:
            px = f32(-d / a)
        elif b != 0.0:
            py = f32(-d / b)
        elif c != 0.0:
            pz = f32(-d / c)
    q = apply(m, px, py, pz)
    n = apply(m, a, b, c, False)
    return (n[0], n[1], n[2], -f32(f32(f32(n[0] * q[0]) + f32(n[1] * q[1])) + f32(n[2] * q[2])))

def camera_planes(W, H, near, far):
    hw, hh = f32(0.5 * f32(W)), f32(0.5 * f32(H))
    ax, ay = f32(math.atan2(hw, 4096.0) - 0.001), f32(math.atan2(hh, 4096.0) - 0.001)
    cx, sx, cy, sy = cosf(ax), sinf(ax), cosf(ay), sinf(ay)
    return [(cx, 0.0, sx, 0.0), (-cx, 0.0, sx, 0.0), (0.0, cy, sy, 0.0), (0.0, -cy, sy, 0.0),
            (0.0, 0.0, 1.0, -f32(near)), (0.0, 0.0, -1.0, f32(far))]

def model_planes(W, H, near, far, matrix, camera):
    M = multiply(invert_affine(matrix), camera)
    return [transform_plane(p, M) for p in camera_planes(W, H, near, far)]

def plane_outside(planes, v):
    """Outside at least one plane, tried in the order 4, 5, 0, 1, 2, 3; also the smallest |sum|."""
    margin = None
    for k in (4, 5, 0, 1, 2, 3):
        nx, ny, nz, d = planes[k]
        s = f32(f32(f32(f32(nx * v[0]) + d) + f32(ny * v[1])) + f32(nz * v[2]))
        margin = abs(s) if margin is None else min(margin, abs(s))
        if s < 0:
            return True, margin
    return False, margin

def camera_space(matrix, camera, v):
    M = multiply(invert_affine(camera), matrix)
    return apply(M, *v)

def r3d_project(W, H, t):
    cx, cy = f32(f32(W) * 0.5), f32(f32(H) * 0.5)
    tx, ty, tz = t
    return int(f32(f32(f32(tx * 4096) / tz) + cx)), int(f32(cy - f32(f32(ty * 4096) / tz)))


def shape_lines(cx, cy, gain, angle, W_, bits):
    """The line patterns of `bits` in their order, as float end points."""
    cx, cy, gain = f32(cx), f32(cy), f32(gain)
    sq = lambda v: f32(math.sqrt(f32(v)))
    v_of = lambda i: f32(sq(W_[16 + i]) * gain)
    u_of = lambda i: f32(sq(W_[i]) * gain)
    out = []
    def put(*p):
        out.append(p)
    def add(a, b): return f32(a + b)
    def sub(a, b): return f32(a - b)
    def mul(a, b): return f32(a * b)
    def cross(bx, by, dx, dy):  # from a base to the base plus and minus (dx, dy)
        put(bx, by, add(bx, dx), add(by, dy))
        put(bx, by, sub(bx, dx), sub(by, dy))
    if bits & 1:
        for i in range(640):
            v, fi = v_of(i), f32(i)
            for x in (add(cx, fi), sub(sub(cx, 1), fi)):
                put(x, sub(cy, 1), x, sub(sub(cy, 1), v))
                put(x, cy, x, add(cy, v))
    if bits & 2:
        for i in range(480):
            v, fi = v_of(i), f32(i)
            for y in (sub(sub(cy, 1), fi), add(cy, fi)):
                cross(cx, y, v, 0.0)
    if bits & 4:
        for i in range(640):
            v, fi = v_of(i), f32(i)
            cross(add(cx, fi), add(cy, fi), v, -v)
            cross(sub(sub(cx, 1), fi), sub(sub(cy, 1), fi), v, -v)
    if bits & 8:
        for i in range(640):
            v, u, fi = v_of(i), u_of(i), f32(i)
            cross(add(cx, fi), sub(cy, fi), u, v)
            cross(sub(cx, fi), add(cy, fi), u, v)
    if bits & 16:
        for i in range(640):
            v, fi = v_of(i), f32(i)
            b1x, b1y, b2x, b2y = add(cx, fi), sub(cy, fi), sub(sub(cx, 1), fi), add(add(cy, 1), fi)
            cross(b1x, b1y, v, v)
            put(b2x, b2y, add(b1x, v), add(b1y, v))
            put(b2x, b2y, sub(b1x, v), sub(b1y, v))
    if bits & 32:
        s, c = sinf(angle), cosf(angle)
        for i in range(640):
            l, fi = f32(int(v_of(i))), f32(i)
            for k in (1, -1):
                cross(add(cx, mul(fi, k * s)), add(cy, mul(fi, k * c)), mul(l, -c), mul(l, s))
    if bits & 64:
        a = f32(1.5707963265 - f32(angle))
        s, c = sinf(a), cosf(a)
        for i in range(640):
            l, fi = f32(int(v_of(i))), f32(i)
            for k in (-1, 1):
                cross(add(cx, mul(fi, k * s)), sub(cy, mul(fi, k * c)), mul(l, c), mul(l, s))
    return out

def scene0(Wd, Hd, cx, cy, gain, angle, bins, bits, marks=()):
    W_ = [0.0] * 1024
    for k, v in bins.items():
        W_[k] = f32(v)
    F = Frame(Wd, Hd, 0)
    for x, y, p in marks:
        F.px[y * Wd + x] = p
    for x0, y0, x1, y1 in shape_lines(cx, cy, gain, angle, W_, bits):
        line_aa(F, int(x0), int(y0), int(x1), int(y1), WHITE, 255, 0)
    w, h = min(640, Wd), min(480, Hd)
    for y in range(h):
        for k in range(w - 2, -1, -1):
            if F.px[y * Wd + k] != 0:
                F.px[y * Wd + k + 1] = 0x00FFFFFF
    return F

SCENE0_MARKS = ((90, 60, 0x00010203), (5, 5, 0x00400000))
SCENE0_BINS = {2: 0.0004, 18: 0.0009, 21: 0.0016}
SCENE0_CASES = [(bits, 0, 0, 1) for bits in (1, 2, 4, 8, 16, 32, 64, 127)] + [(0, 1, 77, 1), (0, 1, 4321, 1), (0, 1, 10, 1), (0, 1, 5, 0)]

def scene0_table(W=96, H=64, cx=40, cy=30, gain=500, angle=0.3):
    out = []
    for bits, random, seed, clear in SCENE0_CASES:
        if random:
            r = Rand(seed).rand()
            bits = (1 << (r % 8)) if clear else r % 128
        F = scene0(W, H, cx, cy, gain, angle, SCENE0_BINS, bits, () if clear else SCENE0_MARKS)
        lit = [(i % W, i // W, p) for i, p in enumerate(F.px) if p]
        probes = [lit[k * (len(lit) - 1) // 5] for k in range(6)] if lit else []
        out.append((random, seed, clear, bits, F.hash(), len(lit), probes))
    return out


def scene4_deform(Wb, rest, opts, amp):
    """Working x, z of each rest vertex (x, y, z) of the shape."""
    lo = f32(min(1.0, min(Wb[:1024])) * 1000)
    hi = f32(max(0.0, max(Wb[:1024])) * 1000)
    R = f32(hi - lo)
    out = []
    for x, y, z in rest:
        if R == 0:
            out.append((x, z))
            continue
        b = int(f32(abs(y) * 4)) if opts.get('abs') else int(f32(f32(y * 4) + 410))
        if opts.get('flip'):
            b = (410 if opts.get('abs') else 820) - b
        b = max(b, -20)
        s = f32(Wb[b + 40] + Wb[b + 41])
        for k in (42, 43, 44):
            s = f32(s + Wb[b + k])
        a = f32(s / 5)
        f = f32(f32(f32(f32(a * 1000) - lo) * f32(amp)) / R)
        if opts.get('twist'):
            c, s_ = cosf(f), sinf(f)
            out.append((f32(f32(x * c) - f32(z * s_)), f32(f32(z * c) + f32(x * s_))))
        else:
            out.append((f32(x * f), f32(z * f)))
    return out

def scene4_matrix(cx, cy, tilt_z, tilt_x):
    m = translate(identity(), 0, 0, -175)
    if tilt_z:
        m = rotate(m, 'z', f32((cx - 320) * (-1.5707963265) / 320))
    if tilt_x:
        m = rotate(m, 'x', f32((cy - 240) * 3.141592653 / 240))
    return m

SCENE4_REST = [(-0.8, 0.0, 0.3), (0.9, 0.5, -0.2), (0.1, -0.6, 0.7), (0.5, -200.0, 0.5), (0.3, 25.0, -0.4)]
SCENE4_FACE = (0, 1, 2)

def spectrum_ramp():
    return [f32(((k * 37) % 101) / 202.0) for k in range(32 * 1024)]

def scene4(Wd, Hd, Wb, opts, amp, cx, cy, alpha, work=None):
    """Working x, z of the five vertices, the mesh matrix, near, far and the frame (black)."""
    rest = [tuple(f32(c) for c in v) for v in SCENE4_REST]
    xz = scene4_deform(Wb, rest, opts, amp) if work is None else work
    m = scene4_matrix(cx, cy, opts.get('tilt_z'), opts.get('tilt_x'))
    near, far = (cy + 10, 2 * cy + 50) if opts.get('depth') else (50, 500)
    camera = translate(identity(), 0, 0, -300)
    planes = model_planes(Wd, Hd, near, far, m, camera)
    verts = [(x, rest[k][1], z) for k, (x, z) in enumerate(xz)]
    F = Frame(Wd, Hd, 0)
    corners, margin = [], 1e30
    for k in SCENE4_FACE:
        o, mg = plane_outside(planes, verts[k])
        margin = min(margin, mg)
        corners.append(None if o else r3d_project(Wd, Hd, camera_space(m, camera, verts[k])))
    if all(corners):
        a, b, c = corners
        for p, q in ((a, b), (a, c), (c, b)):
            line_aa(F, p[0], p[1], q[0], q[1], WHITE, alpha, 0)
    return xz, m, near, far, F, corners, margin

def one_loud():
    w = [f32(0.25)] * (32 * 1024)
    w[900] = f32(0.75)
    return w

SCENE4_CASES = [  # spectrum, options, amplitude, cx, cy, opacity, row
    ('ramp', {}, 1.0, 320, 240, 200, 0),
    ('silent', {}, 1.0, 320, 240, 200, 0),
    ('ramp', {'abs': 1, 'flip': 1, 'geo': 1}, 0.7, 320, 240, 255, 1),
    ('ramp', {'twist': 1, 'tilt_z': 1, 'tilt_x': 1, 'depth': 1, 'pyramid': 1}, 2.5, 400, 100, 128, 2),
    ('ramp', {'abs': 1}, 1.5, 200, 300, 90, 3),
    ('ramp', {'flip': 1, 'twist': 1}, -1.2, 320, 240, 255, 1),
    ('loud', {}, 1.0, 320, 240, 255, 2),
]

def scene4_table():
    out, last = [], {}
    for kind, opts, amp, cx, cy, alpha, row in SCENE4_CASES:
        W = spectrum_ramp() if kind == 'ramp' else one_loud() if kind == 'loud' else [0.0] * (32 * 1024)
        shape = 2 if opts.get('pyramid') else 1 if opts.get('geo') else 0
        prev = last.get((row, shape)) if kind == 'silent' else None
        if kind == 'silent' and prev is None:
            prev = [(f32(v[0]), f32(v[2])) for v in SCENE4_REST]
        xz, m, near, far, F, corners, margin = scene4(96, 72, W, opts, amp, cx, cy, alpha, prev)
        last[(row, shape)] = xz
        out.append((kind, opts, amp, cx, cy, alpha, row, xz, near, far, corners, F.hash(), sum(1 for p in F.px if p), margin))
    return out


ZQ3D_TURN = 6.283185306

def zq3d_osc(t, P):
    if P == 0:
        return 0.0
    return math.sin(f32(cmod(t, P)) * ZQ3D_TURN / P)

def zq3d_spin(t, P):
    if P == 0:
        return 0.0
    return f32(cmod(t, P) * 2) * 3.141592653 / P

ZQ3D_TRANSFORM = ['scale', 'scale_time', 'scale_amp', 'hor_s', 'hor_e', 'pos_x', 'pos_xs', 'pos_xa', 'pos_y', 'pos_ys',
             'pos_ya', 'pos_z', 'pos_zs', 'pos_za', 'rot_x', 'rot_xs', 'rot_xa', 'rot_xadd', 'rot_y', 'rot_ys', 'rot_ya',
             'rot_yadd', 'rot_z', 'rot_zs', 'rot_za', 'rot_zadd']
ZQ3D_RESET = dict(scale=2048, scale_time=0, scale_amp=0, hor_s=0, hor_e=1000, pos_x=0, pos_xs=1, pos_xa=0, pos_y=0,
             pos_ys=1, pos_ya=0, pos_z=0, pos_zs=1, pos_za=0, rot_x=0, rot_xs=1, rot_xa=0, rot_xadd=0, rot_y=0,
             rot_ys=1, rot_ya=0, rot_yadd=0, rot_z=0, rot_zs=1, rot_za=0, rot_zadd=0)

def zq3d_place(T, P, store, layer, t):
    """Matrix, near, far of a layer: T its transform, P the shared fields, store the master
    store's set of the layer."""
    M = P['master_obj%d_on' % (layer + 1)]
    keys = ['pos_x', 'pos_y', 'pos_z', 'scale', 'rot_x', 'rot_y', 'rot_z', 'hor_s', 'hor_e']
    base = [T[k] for k in keys]
    if P['master_morph_stamp'] != -1 and P['master_morph_time'] > 0 and t < P['master_morph_stamp'] + P['master_morph_time']:
        dt = t - P['master_morph_stamp']
        base = [store[k] + tdiv(dt * (v - store[k]), P['master_morph_time']) for k, v in zip(keys, base)]
    xyz = []
    for i, ax in enumerate('xyz'):
        add = P['pos_%s_add' % ax] if layer == 0 else 0
        drift = f32(f32(t - P['pos_%s_add_stamp' % ax]) / f32(add)) if add else 0.0
        xyz.append(f32(f32(f32(base[i]) / f32(10)) + drift + zq3d_osc(t, T['pos_%ss' % ax]) * T['pos_%sa' % ax]
                       + M * P['master_pos_%s' % ax]))
    m = translate(identity(), *xyz)
    A = T['scale_amp'] * 0.00048828125 * zq3d_osc(t, T['scale_time']) if T['scale_time'] != 0 else 0.0
    B = f32(f32(base[3] + M * P['master_scale']) * f32(0.00048828125))
    m = scale_w(m, f32(A + B))
    for i, ax in enumerate('xyz'):
        angle = (zq3d_spin(t, T['rot_%sadd' % ax]) + (f32(base[4 + i]) * ZQ3D_TURN + zq3d_osc(t, T['rot_%ss' % ax]) * T['rot_%sa' % ax])
                 * 0.0009765625 + M * 0.0007669903937988281 * P['master_rot_%s' % ax])
        m = rotate(m, ax, f32(angle))
    near = base[7]
    if M and near <= P['master_hor_s']:
        near = P['master_hor_s']
    return m, near, base[8]


ZQ3D_SHARED = dict(master_obj1_on=1, master_obj2_on=1, master_morph_stamp=-1, master_morph_time=0, master_hor_s=0,
              master_pos_x=0, master_pos_y=0, master_pos_z=0, master_scale=0, master_rot_x=0, master_rot_y=0,
              master_rot_z=0, pos_x_add=0, pos_y_add=0, pos_z_add=0, pos_x_add_stamp=0, pos_y_add_stamp=0,
              pos_z_add_stamp=0)
ZQ3D_VERTS = [(0.0, 0.0, 5.0), (8.0, 0.0, 0.0), (0.0, 5.0, 0.0), (-4.0, -3.0, 10.0)]

def zq3d_case(layer, t, T=None, P=None, store=None):
    T_ = dict(ZQ3D_RESET); T_.update(T or {})
    P_ = dict(ZQ3D_SHARED); P_.update(P or {})
    S_ = {k: 0 for k in ZQ3D_TRANSFORM}; S_.update(store or {})
    return layer, t, T_, P_, S_

ZQ3D_CASES = [
    ('reset values', zq3d_case(0, 5000)),
    ('position, size 4096, a quarter turn about x', zq3d_case(0, 5000, dict(pos_x=234, pos_y=-160, pos_z=30000, scale=4096, rot_x=256, hor_s=100, hor_e=9000))),
    ('oscillations', zq3d_case(0, 12345, dict(pos_z=20000, pos_xs=3000, pos_xa=40, pos_ys=-900, pos_ya=7, scale_time=2000, scale_amp=1024, rot_ys=700, rot_ya=300, rot_zs=5000, rot_za=-900, hor_e=5000))),
    ('spins and the drift', zq3d_case(0, 12345, dict(pos_z=15000, rot_zadd=-4000, rot_xadd=7000, hor_e=3000), dict(pos_x_add=500, pos_x_add_stamp=2000, pos_z_add=-250, pos_z_add_stamp=10000))),
    ('master terms of layer 1', zq3d_case(0, 777, dict(pos_z=9000, hor_s=100, hor_e=4000, rot_y=100), dict(master_pos_x=5, master_pos_y=-3, master_pos_z=700, master_scale=1024, master_rot_x=2048, master_rot_z=-700, master_hor_s=150))),
    ('master morph half way', zq3d_case(0, 11000, dict(pos_x=400, pos_y=100, pos_z=30000, scale=3000, rot_x=100, rot_y=-200, rot_z=50, hor_s=60, hor_e=8000),
                                dict(master_morph_stamp=10000, master_morph_time=4000),
                                dict(pos_x=-600, pos_y=100, pos_z=10000, scale=1000, rot_x=500, rot_y=0, rot_z=-50, hor_s=20, hor_e=2000))),
    ('master morph ended', zq3d_case(0, 14000, dict(pos_x=400, pos_z=30000, scale=3000, hor_e=8000),
                                dict(master_morph_stamp=10000, master_morph_time=4000),
                                dict(pos_x=-600, pos_z=10000, scale=1000, hor_e=2000))),
    ('layer 2: its own master switch, no drift', zq3d_case(1, 6000, dict(pos_z=25000, pos_x=-300, rot_z=300, rot_yadd=9000, hor_s=10, hor_e=6000),
                                dict(master_obj1_on=1, master_obj2_on=0, master_pos_x=50, master_scale=2048, master_hor_s=500, pos_x_add=100, pos_x_add_stamp=0))),
    ('layer 2 with the master', zq3d_case(1, 6000, dict(pos_z=25000, pos_x=-300, hor_s=10, hor_e=6000),
                                dict(master_obj1_on=0, master_pos_x=50, master_scale=-1024, master_rot_y=1000, master_hor_s=500))),
]

def zq3d_place_table(W=320, H=240):
    out = []
    for name, (layer, t, T, P, S) in ZQ3D_CASES:
        m, near, far = zq3d_place(T, P, S, layer, t)
        camera = identity()
        planes = model_planes(W, H, near, far, m, camera)
        pts, margin = [], 1e30
        for v in ZQ3D_VERTS:
            o, mg = plane_outside(planes, v)
            margin = min(margin, mg)
            if o:
                pts.append(None)
                continue
            c = camera_space(m, camera, v)
            tx, ty, tz = c
            sx = f32(f32(f32(tx * 4096) / tz) + f32(W * 0.5))
            sy = f32(f32(H * 0.5) - f32(f32(ty * 4096) / tz))
            pts.append((int(sx), int(sy), sx, sy))
        out.append((name, layer, t, T, P, S, m, near, far, pts, margin))
    return out


def zq3d_fold(corners, E):
    """Corners a, b, c (lists [x, y]) folded about (1000, 500) at level E, in place."""
    a, b, c = corners
    dist = lambda v: math.sqrt((v[0] - 1000.0) ** 2 + (v[1] - 500.0) ** 2)
    da, db, dc = dist(a), dist(b), dist(c)
    E = f32(E)
    if a[0] > tdiv(a[0], 50) + 1000 or da < 150:
        a[0] = int(f32(1000 - f32((a[0] - 1000) / E)))
    if a[1] > tdiv(a[1], 100) + 500 or da < 100:
        a[1] = int(f32(500 - f32((a[1] - 500) / E)))
    if b[0] > 968 or db < 50:
        b[0] = int((2000.0 - b[0]) - f32(b[1] / E))
    if b[1] > 468 or db < 100:
        b[1] = int((1000.0 - b[1]) - f32(b[0] / E))
    if c[0] > 936 or dc < 100:
        c[0] = int(f32(1000 - f32((c[0] - 1000) / E)))
    if c[1] > 436 or dc < 100:
        c[1] = int(f32(500 - f32((c[1] - 500) / E)))

def zq3d_scatter(corners, index, level):
    E = f32(f32(level) / f32(10))
    i, ax = index, corners[0][0]
    D = math.sin(5 * E / (i + 2)) * (E + i // 128)
    rise = E / 8 + (ax + i * E) / 512
    moved = [(int(x + D), int(y - rise)) for x, y in corners]
    cx, cy = tdiv(sum(p[0] for p in moved), 3), tdiv(sum(p[1] for p in moved), 3)
    ang = i * E / 204800
    ca, sa = math.cos(ang), math.sin(ang)
    return [(int(cx + (x - cx) * ca - (y - cy) * sa), int(cy + (x - cx) * sa + (y - cy) * ca)) for x, y in moved]

ZQ3D_FOLDS = [(1, [[1100, 500], [10, 20], [30, 700]]),
         (4, [[2000, 900], [980, 480], [1000, 520]]),
         (2, [[600, 200], [1010, 505], [950, 440]]),
         (3, [[-100, -60], [969, 100], [937, 437]]),
         (5, [[1049, 520], [1000, 560], [1030, 480]])]
ZQ3D_SCATTERS = [(0, 3, [(1024, 40), (1060, 70), (1000, 90)]),
            (90, 5, [(100, 50), (140, 60), (120, 90)]),
            (250, 300, [(400, 300), (430, 320), (390, 350)]),
            (1000, 77, [(-20, 10), (30, -5), (12, 44)]),
            (300, 200, [(150, 60), (190, 70), (160, 110)])]


def e3d_since(t, start):
    return f32(t - start)

def extra3d_matrices(typ, t, start, phase=0, figure_z=(0, 0, 0, 0)):
    """Model matrices a scene leaves (by model), near and far last set, and the context values."""
    out, ctx = {}, {}
    near_far = (0, 1000)
    if typ == 0:
        m = translate(identity(), 0, -0.5, 0)
        m = rotate(m, 'x', f32(0.005 - f32(e3d_since(t, start) / f32(5000))))
        out['head'] = m
        ctx['reveal'] = f32(e3d_since(t, start) / f32(200))
    elif typ in (1, 4):
        for k in (-3, -2, -1, 3, 2, 1, 0):
            out['head k=%d' % k] = extra3d_head_instance(k, t)
        out['head'] = out['head k=0']
        if typ == 4:
            ctx['flare'] = f32(0.25 * 0 + 0.25)
            ctx['band_width'], ctx['fade_ms'], ctx['shrink'] = 5, 200, 1
    elif typ == 2:
        for j in (3, 2, 1, 0):
            d = f32(figure_z[j] - 75)
            s = 1.0 if d < 0 else f32(math.sqrt(f32(d / f32(250))) + 1)
            flare = s if d <= 550 else f32(s + f32(f32(d - 550) / f32(100)))
            m = translate(identity(), 0, -0.5, d)
            m = rotate(m, 'y', f32(3.1415927))
            m = rotate(m, 'z', f32(f32(e3d_since(t, start) / f32(10000)) - 0.392699081625))
            out['human %d' % j] = m
            ctx['flare %d' % j] = flare
        ctx['flare'] = ctx['flare 0']
        ctx['band_width'], ctx['fade_ms'], ctx['shrink'] = 15, 60, 0
        near_far = (100, 1000)
    elif typ == 3:
        g = f32(f32(start - t - 4050) / f32(2000))
        m = translate(identity(), 0, -0.25, f32(f32(e3d_since(t, start) / f32(300)) - 10))
        m = rotate(m, 'y', f32(sinf(g) * f32(0.125)))
        m = rotate(m, 'x', f32(math.sin(g + 1.5707963265) * 0.0625 + 0.09817477040625))
        out['head2'] = m
        ctx['flare'] = f32(e3d_since(t, start) / f32(10000))
        ctx['band_width'], ctx['fade_ms'], ctx['shrink'] = 15, 800, 0
    elif typ == 5:
        x, turn = {0: (0.0, 0.0), 1: (-3.0, f32(-1.5707963265)), 2: (3.0, f32(1.5707963265)), 3: (0.0, f32(3.1415927))}[phase]
        tf = f32(t)
        m = translate(identity(), x, -0.5, 10)
        m = rotate(m, 'x', f32(f32(sinf(f32(tf / f32(1000))) / f32(24)) + 0.005))
        m = rotate(m, 'y', f32(turn + math.sin(f32(tf / f32(1500)) + 1.5707963265) / 24))
        out['head'] = m
        ctx['flare'] = min(f32(e3d_since(t, start) / f32(20)), 20.0)
    elif typ in (6, 7):
        out['titles'] = translate(identity(), 0, 0, 155) if typ == 7 else translate(identity(), -5, -125, 1000)
        near_far = (0, 10000)
        ctx['flare'] = 1.25 if typ == 7 else 0.0
        if typ == 7:
            ctx['band_start'], ctx['band_width'] = (t >> 4) % 255, 5
            ctx['sweep'] = f32(f32(f32(t) / f32(100)) - 75)
    return out, near_far, ctx

def extra3d_head_instance(k, t):
    a = abs(k)
    m = translate(identity(), f32(9 * k), f32(4.5 * a - 2), f32(30 * a - 30))
    return rotate(m, 'y', f32(k * 0.78539816325 + f32(t) * 0.1963495408125 / (100 * a + 200)))


GRID_PI, GRID_TWO_PI = 3.141592653, 6.283185306

def grid_angle(t, period):
    return f32(GRID_PI * math.sin(GRID_TWO_PI * (t % period) / period))

def gridconnect(W, H, verts, t, distance, typ, bg, pen, state=None):
    """Frame of one render, the vertices' screen positions carried in `state` (a fresh model:
    all 0). Returns the frame, the six layers and the smallest plane margin met."""
    state = state if state is not None else [(0, 0)] * len(verts)
    F = Frame(W, H, bg[0] << 16 | bg[1] << 8 | bg[2])
    camera = translate(identity(), 0, 100, distance)
    m = translate(identity(), 0, 100, 0)
    m = rotate(m, 'x', grid_angle(t, 50000))
    m = rotate(m, 'y', grid_angle(t, 40000))
    m = rotate(m, 'z', grid_angle(t, 30000))
    q = f32(GRID_PI / 2)
    moves = [[], [('t', 0, -200, 0)], [('t', 0, 100, -100), ('x', q)], [('t', 0, 200, 0)],
             [('t', 100, -100, 0), ('z', q)], [('t', 0, 200, 0)]]
    layers, margin = [], 1e30
    for k in range(6):
        for mv in moves[k]:
            m = translate(m, *mv[1:]) if mv[0] == 't' else rotate(m, mv[0], mv[1])
        planes = model_planes(W, H, 10, 2000, m, camera)
        new = []
        for j, v in enumerate(verts):
            out, mg = plane_outside(planes, v)
            margin = min(margin, mg)
            new.append(state[j] if out else r3d_project(W, H, camera_space(m, camera, v)))
        state = new
        layers.append([(f32(x), f32(y)) for x, y in state])
    n = len(verts)
    if typ == 0:
        for a, b in ((0, 1), (2, 3), (4, 5)):
            for j in range(n):
                (ax, ay), (bx, by) = layers[a][j], layers[b][j]
                dx, dy = f32(ax - bx), f32(ay - by)
                mm = t + 10 * j
                sx = f32(math.sin(GRID_TWO_PI * (mm % 3000) / 3000) * dx)
                sy = f32(math.sin(GRID_TWO_PI * (mm % 4000) / 4000) * dy)
                line_aa(F, int(f32(ax - sx)), int(f32(ay - sy)), int(f32(bx + sx)), int(f32(by + sy)), pen, 64, 0)
    else:
        ring = (0, 2, 4, 1, 3, 5, 0)
        for j in range(n):
            for k in range(6):
                (ax, ay), (bx, by) = layers[ring[k]][j], layers[ring[k + 1]][j]
                line_aa(F, int(ax), int(ay), int(bx), int(by), pen, 64, 0)
    return F, layers, margin, state

GRID = [(x, 0.0, z) for z in (-60.0, 0.0, 60.0) for x in (-60.0, 0.0, 60.0)]
GRID_CASES = [  # fresh model, W, H, t, distance, type
    (1, 640, 480, 0, -1000, 0),
    (1, 640, 480, 7777, -1000, 0),
    (0, 640, 480, 21000, -800, 1),
    (0, 320, 240, 123456, -700, 0),
    (1, 640, 480, 15000, -1000, 1),
    (1, 800, 600, 44444, -1000, 1),
]

def grid_table():
    out, state = [], None
    for fresh, W, H, t, dist, typ in GRID_CASES:
        if fresh:
            state = None
        F, layers, margin, state = gridconnect(W, H, GRID, t, dist, typ, (10, 20, 30), (200, 150, 100), state)
        lit = sum(1 for p in F.px if p != 0x0A141E)
        out.append((fresh, W, H, t, dist, typ, layers, F.hash(), lit, margin))
    return out


def ribbon_project_point(x, y, z, W, H, focal=4096.0):
    if z <= 0.0001:
        z = f32(0.00001)
    return f32(f32(W >> 1) + f32(f32(x * focal) / z)), f32(f32(H >> 1) - f32(f32(focal * y) / z)), z

def bezier2(p0, p1, p2, t):
    u = f32(1.0 - t)
    return f32((u * u * p0 + t * t * p2) + f32(f32(f32(2 * u) * t) * p1))

def fill_edge_walk(x0, y0, x1, y1, H, mn, mx):
    """One edge of the fillers, from its first end: one point a step of the longer axis, the
    other coordinate in 16.16 from half a pixel in; rows of the frame widen their extents."""
    xm = abs(x0 - x1) > abs(y0 - y1)
    a0, a1, b0, b1 = (x0, x1, y0, y1) if xm else (y0, y1, x0, x1)
    n = abs(a0 - a1)
    s = (abs(b0 - b1) * 65536) // n if n else 0
    s = -s if b0 > b1 else s
    for k in range(n + 1):
        a, b = a0 + k * (1 if a1 > a0 else -1), (b0 * 65536 + 32768 + k * s) >> 16
        x, y = (a, b) if xm else (b, a)
        if 0 <= y < H:
            mn[y], mx[y] = min(mn[y], x), max(mx[y], x)


def fill_face(F, corners, op, k=2):
    """The filler family: acceptance window, edges a-b, a-c, b-c, row runs cut to the frame;
    op(x, y) changes one pixel."""
    W, H = F.W, F.H
    if any(not (-k * W <= x < k * W and -k * H <= y < k * H) for x, y in corners):
        return
    mn, mx = [777777] * H, [-777777] * H
    a, b, c = corners
    for p, q in ((a, b), (a, c), (b, c)):
        fill_edge_walk(p[0], p[1], q[0], q[1], H, mn, mx)
    for y in range(H):
        if mn[y] > mx[y] or mx[y] < 0 or mn[y] >= W:
            continue
        for x in range(max(mn[y], 0), min(mx[y], W - 1) + 1):
            op(x, y)

def fill_blend_op(F, source, opacity):
    """The blended fillers' pixel: B, G, R through the colour table at level opacity / 2 from
    source(x, y)'s bytes, the fourth byte 255."""
    L = (opacity & 255) >> 1
    def op(x, y):
        p, q = F.px[y * F.W + x], source(x, y)
        F.px[y * F.W + x] = 0xFF000000 | sum(((coltab(L, (q >> 8 * c) & 255) + coltab(127 - L, (p >> 8 * c) & 255)) & 255) << 8 * c for c in range(3))
    return op


def ribbon(F, colours, logo, index, verts, outside, path, count, spread, position, length, elapsed):
    """colours: 11 rows of 9 pixels (bytes in memory order per pixel); logo: a frame-sized list or None."""
    W, H = F.W, F.H
    v = lambda i: verts[path[i]]
    pts = [list(v(0))]
    for j in range(1, count - 1):
        if len(pts) + 2 > 128 or outside[path[j]]:
            break
        pts.append(list(v(j)))
        pts.append([f32(f32(a + b) * 0.5) for a, b in zip(v(j), v(j + 1))])
    n = len(pts)
    zs = 0.0
    for p in pts:
        zs = f32(zs + p[2])
    depth = f32(zs / f32(n + 1))
    factor = 1.0
    for i in range(n):
        pts[i] = [f32(pts[0][c] + f32(f32(pts[i][c] - pts[0][c]) * factor)) for c in range(3)]
        factor = f32(factor + (i // 8) * (spread * 0.001))
        factor = f32(factor + (i // 16) * (spread * 0.005))
    step = f32(0.05) if depth < 1000 else f32(0.1) if depth < 5000 else f32(0.2)
    segments = f32((n - 2) >> 1)
    ws = f32(f32(segments - length) * position)
    we, wc = f32(ws + length), f32(ws + f32(length / 2))
    half = length / 2.0
    samples, A = [], None
    t = 0.0
    if segments > 0:
        while t < segments:
            if not (t < ws or t > we):
                s, u = int(t), f32(t - math.floor(t))
                p = [bezier2(pts[2 * s][c], pts[2 * s + 1][c], pts[2 * s + 2][c], u) for c in range(3)]
                if A is None:
                    A = p
                w = f32((1.0 - abs(f32(t - wc)) / half) * 0.1)
                o = [f32(p[c] - A[c]) for c in range(3)]
                r = rotate3d(*o, 0.0, w, f32(2 * w))
                l = rotate3d(*o, 0.0, -w, f32(-2 * w))
                samples.append(([f32(l[c] + A[c]) for c in range(3)], [f32(r[c] + A[c]) for c in range(3)]))
            t = f32(t + step)
    N = len(samples)
    if N < 2:
        return N
    q = float(N - 1) if elapsed <= 1200 else math.trunc(f32(f32(N - 1) - f32(f32(f32(elapsed - 1200) * f32(N - 1)) / 1500)))
    row = index % 11
    c0, c1 = colours[row][0][:3], colours[row][8][:3]
    zsum = f32(f32(f32(f32(samples[0][0][2] + samples[1][0][2]) + samples[0][1][2]) + samples[1][1][2]) * f32(0.125))
    opacity = int(min(255.0, zsum)) & 255
    for k in range(N - 1):
        colour = [(c0[ch] + math.floor(math.trunc((c1[ch] - c0[ch]) * 255.0 * k / (N - 1)) / 256.0)) & 255 for ch in range(3)]
        (L0, R0), (L1, R1) = samples[k], samples[k + 1]
        tris = [(L0, L1, R1)] + ([(L0, R0, R1)] if k > 0 else [])
        for tri in tris:
            corners = []
            for x, y, z in tri:
                sx, sy, _ = ribbon_project_point(x, y, z, W, H)
                corners.append((int(sx), int(sy)))
            if k < q:
                packed = colour[0] << 16 | colour[1] << 8 | colour[2]
                fill_face(F, corners, fill_blend_op(F, lambda x, y: packed, opacity))
            elif logo is not None:
                fill_face(F, corners, fill_blend_op(F, lambda x, y: logo[y * W + x], opacity))
    return N

RIB_VERTS = [(f32(i * 0.6 - 4.5), f32(((i % 3) - 1) * 1.5), f32(300 + 2 * i)) for i in range(16)]
RIB_COLOURS = [[[20 * r, 10 * x, 200, 255] for x in range(9)] for r in range(11)]
def rib_logo(W, H):
    return [(i * 2654435761) & 0xFFFFFF for i in range(W * H)]
RIB_CASES = [  # index, count, spread, position, length, elapsed, outside vertex
    (3, 16, 0.0, 0.5, 4.0, 0.0, None),
    (-1, 16, 40.0, 0.0, 3.0, 600.0, None),
    (5, 16, 0.0, 1.0, 5.0, 2000.0, None),
    (7, 16, 0.0, 0.5, 2.0, 1500.0, 6),
    (2, 16, 25.0, 0.25, 6.0, 3000.0, None),
    (4, 3, 0.0, 0.5, 4.0, 0.0, None),
]
def ribbon_table(W=160, H=120):
    out = []
    for index, count, spread, pos, length, elapsed, out_v in RIB_CASES:
        F = Frame(W, H, 0x00102030)
        outside = [0] * 16
        if out_v is not None:
            outside[out_v] = 1
        N = ribbon(F, RIB_COLOURS, rib_logo(W, H), index, RIB_VERTS, outside, list(range(16)), count, f32(spread),
                   f32(pos), f32(length), f32(elapsed))
        changed = [(i % W, i // W, p) for i, p in enumerate(F.px) if p != 0x00102030]
        probes = [changed[k * (len(changed) - 1) // 5] for k in range(6)] if changed else []
        out.append((index, count, spread, pos, length, elapsed, out_v, N, F.hash(), len(changed), probes))
    return out


if __name__ == '__main__':
    import sys
    if sys.argv[1:] == ['combo']:
        print(combo_header())
        sys.exit(0)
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
    for blend, level in ((0, 100), (0, 1), (0, 254), (1, 100), (1, 30), (2, 100), (2, 50), (3, 60), (3, 200), (4, 100),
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
                            (1, (0, 0, 0, 24, 6, 700, 1100, 1300, 900), 4321, 200, 150),
                            (1, (0, 0, 0, 24, 300, 700, 1100, 1300, 900), 4321, 200, 150)):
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
    for kind, W, H, b, v, level, param, h, n, probes in overlay_table():
        print('overlay', kind, W, H, 'bin', b, v, 'level', level, 'param 0x%X' % param, 'hash 0x%016X' % h, 'changed', n,
              ', '.join('{%d, %d, 0x%08X}' % q for q in probes))
    print('combo cross-fade:', ', '.join('%s (%d fields)' % (name, len(rows)) for name, delux, rows in combo_table()),
          '- "python3 worked_values.py combo" prints the table header')
    for random, seed, clear, bits, h, lit, probes in scene0_table():
        print('spectrum lines random', random, 'seed', seed, 'clear', clear, 'bits', bits, 'hash 0x%016X' % h, 'lit', lit,
              ', '.join('{%d, %d, 0x%08X}' % q for q in probes))
    for kind, opts, amp, cx, cy, alpha, row, xz, near, far, corners, h, lit, margin in scene4_table():
        print('spectrum shape', kind, sorted(opts), amp, (cx, cy), alpha, 'row', row, 'x z', ['%.9g' % c for v in xz for c in v],
              'planes', near, far, 'corners', corners, 'hash 0x%016X' % h, 'lit', lit)
    for name, layer, t, T, P, S, m, near, far, pts, margin in zq3d_place_table():
        print('zq3d place', name, 'matrix', ['%.9g' % v for v in m], 'near', near, 'far', far,
              'screen', [p[:2] if p else None for p in pts])
    for E, cs in ZQ3D_FOLDS:
        c = [list(q) for q in cs]
        zq3d_fold(c, E)
        print('zq3d fold level', E, cs, '->', c)
    for level, i, cs in ZQ3D_SCATTERS:
        print('zq3d scatter level', level, 'index', i, cs, '->', zq3d_scatter(cs, i, level))
    for typ, t, start, phase, fz in ((0, 5000, 1234, 0, (0, 0, 0, 0)), (1, 7777, 0, 0, (0, 0, 0, 0)),
                                     (4, 12345, 100, 0, (0, 0, 0, 0)), (2, 3000, 1000, 0, (875.0, 625.0, 300.0, -20.0)),
                                     (3, 9000, 2000, 0, (0, 0, 0, 0)), (5, 4321, 4000, 2, (0, 0, 0, 0)),
                                     (5, 9999, 1000, 1, (0, 0, 0, 0)), (5, 2500, 2000, 3, (0, 0, 0, 0)),
                                     (6, 1000, 0, 0, (0, 0, 0, 0)), (7, 4096, 0, 0, (0, 0, 0, 0))):
        out, nf, ctx = extra3d_matrices(typ, t, start, phase, fz)
        print('extra3d type', typ, 't', t, 'start', start, 'phase', phase, 'near, far', nf, 'context', ctx)
        for k, m in out.items():
            print('   ', k, ['%.9g' % v for v in m])
    for fresh, W, H, t, dist, typ, layers, h, lit, margin in grid_table():
        print('gridconnect', 'fresh' if fresh else 'kept', W, H, 't', t, 'distance', dist, 'type', typ, 'hash 0x%016X' % h,
              'lit', lit, 'layers', [[(int(x), int(y)) for x, y in L] for L in layers])
    for index, count, spread, pos, length, elapsed, out_v, N, h, n, probes in ribbon_table():
        print('ribbon', index, count, spread, pos, length, elapsed, 'outside', out_v, 'samples', N, 'hash 0x%016X' % h,
              'changed', n, ', '.join('{%d, %d, 0x%08X}' % q for q in probes))
    W, H = 40, 32
    outline = izocube_outline(20, 22, 6.7, 5.2, 7.6, (200, 100, 50), 0x10203040, W, H)
    print('izocube outline 40 x 32, (20, 22), extents 6.7, 5.2, 7.6: fnv 0x%016X' % fnv(outline),
          ', '.join('{%d, %d, 0x%08X}' % (x, y, outline[y * W + x]) for x, y in
                    ((21, 9), (20, 10), (16, 12), (23, 15), (25, 18), (24, 18), (25, 19), (20, 21), (20, 22),
                     (21, 16))))
    twister()
