#!/usr/bin/env python3
"""Works out, apart from the engine's code and from the rules alone, the values that some
tests hold as literals: in generative/, the client logo's small packing, its mesh walks and tiles
(kiwologo_test.cpp), nodes and line counts of the strings grid (strings_test.cpp) and the
maker-logo composite without a logo (tolvek_test.cpp); in pictures/, picture blocks
(scheme_block_test.cpp), picliner's lines (liner_slicer_test.cpp) and the twister's tables and
two 1280 x 720 walks as FNV-1a hashes of their 32-bit values (twister_mapping_test.cpp); the
client logo's particles in mid-flight (kiwologo_test.cpp); in productions/, the extra3d spikes
and tumbling light (extra3d_drawers_test.cpp); in posteffects/, the memory blends of FEEDBACK
OUT, MERGE OUT and OVERLAY in both directions (pe_memory_test.cpp).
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
    twister()
