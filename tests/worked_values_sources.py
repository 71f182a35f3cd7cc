#!/usr/bin/env python3
"""Works out, apart from the engine's code and from the sources' rules alone, the values that
more source tests hold as literals (worked_values.py holds the earlier ones and the helpers used
here): in pictures/, picplasma's walks (frames_test.cpp), picwave's strips (maze_wave_test.cpp),
genetron's turned rectangles (genetron_test.cpp), copper's bars (copper_test.cpp), picslicer's
slices (liner_slicer_test.cpp), noise's scroll (frames_test.cpp) and rotozoom's angles and zooms
(rotozoom_test.cpp); in generative/, izocube's field of boxes (izocube_test.cpp), sarvelo's ticks
(sarvelo_test.cpp), the client logo's mesh path line (kiwologo_test.cpp), the strings' silent
frames (strings_test.cpp) and a spawned confetti piece (particles_test.cpp). Frames are held as
FNV-1a hashes of their 32-bit pixels (tests/pixels_fnv.h) with a few pixels.
Run: python3 worked_values_sources.py"""
import math

from worked_values import (Frame, Rand, bezier2, blit_px, cmod, coltab, f32, fill_face, fnv, line_aa,
                           ribbon_project_point, rotate2d, rotate3d, tdiv)

TWO_PI = 6.283185306


def wave(a, period):
    """sin(2 pi x (a mod period) / period), the remainder signed and taken as a float."""
    return math.sin(TWO_PI * f32(cmod(a, period)) / period)


# picplasma: every output row walks the picture from its swing column, each pixel's blue byte
# choosing how far the walk jumps on.
PLASMA_BLUES = [0, 127, 64, 200, 127, 30, 255, 128, 1, 127]


def plasma_picture_blue(i):
    return PLASMA_BLUES[i % len(PLASMA_BLUES)]


def picplasma(v, t, PW, PH, SW, SH):
    """v = v1 .. v8. The picture offsets of every output pixel, row by row, and per row
    (x0, u, w, d)."""
    v1, v2, v3, v4, v5, v6, v7, v8 = v
    total = PW * PH
    a = v2 / 2.0
    x0 = int(a + a * math.sin(TWO_PI * cmod(t, v1) / v1))
    b = v7 / 2.0
    rows, steps = [], []
    for y in range(SH):
        c = (v6 * y) / 2.0
        u = int(c + c * math.sin(TWO_PI * cmod(t, v5) / v5))
        w = int(b + b * math.sin(TWO_PI * cmod(t - u, v4) / v4))
        d = v3 + ((v8 * w) >> 10)
        jump = [tdiv(k * d, 127) for k in range(128)] + [tdiv((127 - k) * d, 127) for k in range(128)]
        pos, out = (y % PH) * PW + x0, []
        for _ in range(SW):
            if pos >= total:
                pos = 0
            out.append(pos)
            pos += jump[plasma_picture_blue(pos)] + 1
        rows.append(out)
        steps.append((x0, u, w, d))
    return rows, steps


PLASMA_CASES = [  # v1 .. v8, t; a 16 x 8 picture on a 10 x 4 screen
    ((1000, 6, 2, 300, 4000, 64, 24, 1024), 1250),
    ((1000, 6, 2, 3000, 4000, 16, 24, 1024), 7777),
    ((5000, 1024, 0, 250, 700, 40, 40, 512), 4321),
]


# noise: the scroll position a tick leaves.
def noise_tick(pos, add, addw, step, h=720, W=1280):
    rng = (h - 8) * W
    pos = pos + step * ((add * addw) / 19.0)
    while pos >= rng:
        pos -= rng
    while pos < 0:
        pos += rng
    return '%f' % pos


NOISE_TICKS = [(0.0, 10, 64, 19), (900000.0, 700, 1280, 255), (50.0, -3, 1280, 100), (1234.5, 7, 3, 1)]


# picwave: the strip walk over two pictures (pixel functions), keep_bg off over `old`.
def picwave(v, cros, t, pic1, pic2, w1, h2, W, H, old):
    v1, v2, v3, v4, v5, v6, v7, v8, v9 = v
    F = [old] * (W * H)
    table = [0] * H
    A = float(tdiv(tdiv(max(h2 - H, 0), 2), 2))
    x = y = x0 = pa = pb = 0
    s = float(tdiv(v5, 2))
    strips = []
    while y < H:
        nx = int(x + s + s * wave(t - pa, v4))
        assert nx > x, 'a step that reaches no pixel: choose other settings'
        x = nx
        if x >= w1:
            q = tdiv(x, w1)
            y, x = y + q, x - q * w1
        if y < H:
            d = int(v9 * wave(t, v6))
            a = int(int(100 + 100 * wave(t, v1)) + 27 +
                    27 * math.sin(TWO_PI * (cmod(t, 100) + 3 * y) / 100 + 3 * y)) + cros
            a = max(0, min(255, a))
            table[y] = (x0 + table[y] + d) >> 1
            n = x - x0 + 1
            sy = int(y + 2 * A + A * (wave(t - pa, v7) + wave(t - pb, v8)))
            if n >= 1:
                strips.append((x0 + d, y, n, x0, sy, a))
                for k in range(n):
                    X = x0 + d + k
                    if 0 <= X < W:
                        p = blit_px(F[y * W + X], pic2(x0 + k, sy), a)
                        F[y * W + X] = blit_px(p, pic1(x0 + k, sy), 255 - a)
            x0 = max(x - 20, 0)
        pa, pb = pa + v2, pb + v3
    return F, table, strips


def numbered(i):
    return (i * 2654435761) & 0xFFFFFF


WAVE_PW, WAVE_PH, WAVE_OLD = 64, 56, 0x00203040
WAVE_CASES = [  # v1 .. v9, cros, t; two 64 x 56 pictures on a 64 x 48 screen
    ((1000, 5, 10, 700, 60, 7000, 8000, 8000, 6), 20, 1000),
    ((1500, 3, 7, 2000, 64, 500, 3000, 2500, 30), -90, 250),
    ((1500, 3, 7, 2000, 64, 500, 3000, 2500, 30), 60, 400),
]


def wave_pic1(x, y):
    return numbered(y * WAVE_PW + x) | 0xFF000000


def wave_pic2(x, y):
    return numbered(y * WAVE_PW + x + 100000) | 0xFF000000


# genetron: the turned rectangles of the grid type over a black texture.
def rotate3d(x, y, z, ax, ay, az):
    sa, ca, sb, cb = math.sin(ax), math.cos(ax), math.sin(ay), math.cos(ay)
    sc, cc = math.sin(az), math.cos(az)
    t2, t1 = f32(x * cb - z * sb), f32(x * sb + z * cb)
    oz, t3 = f32(t1 * ca - y * sa), f32(y * ca + t1 * sa)
    return f32(t2 * cc + t3 * sc), f32(t3 * cc - t2 * sc), oz


def genetron_grid(W, H, amap, P, t):
    """amap(x, y) -> (a0, a1, a2, a3). The rectangles drawn, in order: (x0, y0, x1, y1, colour)
    and the turned point (rx, ry) before truncation."""
    hx, hy = W >> 1, H >> 1
    stepx, stepy = W // P['len_x'], H // P['len_y']
    out = []
    for y in range(0, H, stepy):
        for x in range(0, W, stepx):
            o = (y * W + x) * 4
            a0, a1, a2, _ = amap(x, y)
            d = (a0 - 128) | (a1 << 8)
            px = cmod(math.trunc(f32(f32(f32(x) + P['pos_x']) + f32(d))), W)
            py = cmod(math.trunc(f32(f32(P['pos_y'] + f32(y)) + f32((a1 - 128) + 256 * a2))), H)
            w = ((a0 + a1 + a2) * P['size_x']) >> 9
            h = ((a0 ^ a1 ^ a2) * P['size_y']) >> 9
            z = f32(float(o % P['rot_zrnd']) + 1)
            ang = []
            for k, byte in enumerate((a0, a1, a2)):
                T = P['rot_time'][k]
                ang.append(f32(P['rot_ang'][k] * 0.01227184630078125 * math.sin(TWO_PI * ((byte + t) % T) / T)))
            rx, ry, _ = rotate3d(f32(px - hx), f32(py - hy), f32(z + f32(P['rot_zpos'])), *ang)
            X = hx + ((math.trunc(rx) * P['scale']) >> 8)
            Y = hy + ((math.trunc(ry) * P['scale']) >> 8)
            if X < 0:
                w, X = w + X, 0
            if Y < 0:
                h, Y = h + Y, 0
            if X + w >= W:
                w = W - X - 1
            if Y + h >= H:
                h = H - Y - 1
            if w > 0 and h > 0:
                out.append((X, Y, X + w, Y + h, a2 << 16 | a1 << 8 | a0, rx, ry))
    return out


def genetron_map(x, y):
    """The test's map: one colour over the top-left and bottom-right quarters, another over the rest."""
    return (130, 0, 126, 255) if (x // 32 + y // 24) % 2 == 0 else (140, 1, 120, 255)


GENETRON_BASE = dict(len_x=2, len_y=2, pos_x=0.0, pos_y=0.0, size_x=32, size_y=32, rot_zrnd=100, rot_zpos=0,
                     rot_time=(1000, 1500, 2000), rot_ang=(20, -24, 25), scale=256)
GENETRON_CASES = [
    (700, {}),
    (1234, dict(scale=200, rot_ang=(-10, 12, 256), rot_zpos=16)),
    (0, dict(rot_ang=(0, 0, 0), pos_x=5.0, pos_y=3.0)),
]


# copper: one horizontal pass over a black frame, no shade, erase on.
def copper_column(p, t, SW, SH, along):
    """The pixel (along, y) of every row y, and the pass's values."""
    half = lambda v: float(tdiv(v, 2))
    cw = lambda P, d=0: math.sin(TWO_PI * f32(cmod(t + d, P)) / P)
    X, Y = int(p['x'] + p['ax'] * cw(p['sx'])), int(p['y'] + p['ay'] * cw(p['sy']))
    W, H = int(p['w'] + p['aw'] * cw(p['sw'])), int(p['h'] + p['ah'] * cw(p['sh']))
    X, Y = min(max(X, 0), SW - 1), min(max(Y, 0), SH - 1)
    W, H = min(max(W, 0), SW), min(max(H, 0), SH)
    W, H = SW - X if X + W > SW else W, SH - Y if Y + H > SH else H
    hs = int(p['bar_size'] + p['amp2'] * cw(p['time2'])) >> 1
    A = min(max(int(p['alfa'] + half(p['alfa_amp']) + half(p['alfa_amp']) * cw(p['alfa_time'])), 0), 127)
    colours = []
    for i in range(p['bar_cnt']):
        def ch(base, amp, per, m):
            return min(max(int(base + half(amp) + half(amp) * cw(per, -i * m)), 0), 255)
        colours.append((ch(p['col_r'], p['col_ra'], p['col_rs'], p['col_rm']),
                        ch(p['col_g'], p['col_ga'], p['col_gs'], p['col_gm']),
                        ch(p['col_b'], p['col_ba'], p['col_bs'], p['col_bm'])))
    rows, centres = [[0, 0, 0] for _ in range(SH)], []
    for i in range(p['bar_cnt']):
        c = int((Y + (H >> 1)) + ((H >> 1) - hs) * cw(p['time1'], i * p['mul1']))
        centres.append(c)
        lines = [(c - hs + j, tdiv(j * A, hs)) for j in range(hs)] + [(c + j, A - tdiv(j * A, hs)) for j in range(hs)]
        for y, L in lines:
            if 0 <= y < SH and X <= along < X + W:
                rows[y] = [coltab(L, colours[i][k]) + coltab(127 - L, rows[y][k]) for k in range(3)]
    return [r[0] << 16 | r[1] << 8 | r[2] for r in rows], dict(X=X, Y=Y, W=W, H=H, hs=hs, A=A, colours=colours,
                                                                   centres=centres)


COPPER_BASE = dict(x=0, ax=0, sx=5000, y=0, ay=0, sy=5000, w=32, aw=0, sw=5000, h=40, ah=0, sh=5000,
                   bar_size=12, amp2=4, time2=10000, alfa=100, alfa_amp=40, alfa_time=2000, bar_cnt=2,
                   time1=5000, mul1=1300, col_r=200, col_ra=40, col_rs=5000, col_rm=500, col_g=20, col_ga=60,
                   col_gs=6000, col_gm=900, col_b=90, col_ba=30, col_bs=7000, col_bm=100)
COPPER_CASES = [
    (1000, {}),
    (3210, dict(y=4, ay=3, sy=900, h=30, ah=6, sh=1100, bar_cnt=3, mul1=700)),
]


# picslicer: the slices of one pass.
def slicer_slices(v, t, W, H, wP, hP, vertical):
    """(start, thickness, picture offset) of every slice."""
    v1, v2, v3, v4, v5, v6, v7, v8 = v
    out, at = [], 0
    excess = hP - H if vertical else wP - W
    A = float(tdiv(excess >> 1, 2))
    while at < (W if vertical else H):
        w = max(1, int(v1 + tdiv(v3, 2) + wave(t - at * v4, v2) * tdiv(v3, 2)))
        o = int(int(A + wave(t - at * v6, v5) * A) + A + wave(t - at * v8, v7) * A)
        out.append((at, w, o))
        at += w
    return out


SLICER_CASES = [  # v1 .. v8, t, screen, picture, vertical
    ((6, 1000, 4, 200, 10000, 1, 6000, 2), 2500, 40, 20, 40, 36, True),
    ((5, 700, 6, 90, 3000, 40, 2000, 70), 12345, 40, 20, 40, 36, True),
    ((4, 900, 5, 150, 2500, 60, 1700, 30), 777, 24, 30, 50, 30, False),
]


# izocube: the boxes' places and extents, and probes inside the faces no later box covers.
def izocube_gen_sine(g, T, i, back):
    P, M, O, _ = g
    n = cmod(T - O * i if back else T + O * i, P) + M * i
    return math.sin(f32(n) * TWO_PI / P + M * i)


def izocube_boxes(b, T, W, H):
    g, out = Rand(4919), []
    for i in range(b['num']):
        s = {k: izocube_gen_sine(b[k], T, i, k == 'sizeA') for k in ('sizeA', 'sizeX', 'sizeY', 'sizeZ', 'moveX', 'moveY')}
        h = tdiv(b['sizeA'][3], 2)
        base = f32(b['size'] + h + s['sizeA'] * h)
        a, bb, c = (f32(base + f32(b[k][3] * s[k])) for k in ('sizeX', 'sizeY', 'sizeZ'))
        r1, r2 = g.rand(), g.rand()
        x = math.trunc(f32(f32(f32(b['moveX'][3] * s['moveX']) - 256) + f32((r1 + tdiv(b['mov'][0] * T, 64)) % (W + 512))))
        y = math.trunc(f32(f32(f32(b['moveY'][3] * s['moveY']) - 256) + f32((r2 + tdiv(b['mov'][1] * T, 64)) % (H + 512))))
        out.append((x, y, a, bb, c))
    return out


def izocube_probes(boxes, W, H):
    """For boxes of extents 16: (x + 6, y - 8) inside the right face, (x - 6, y - 8) the left and
    (x, y - 24) the top, of boxes whole on the frame (edges cut at its border move), kept where
    they lie outside every later box's reach."""
    out = []
    for i, (x, y, a, b, c) in enumerate(boxes):
        assert a == b == c == 16.0
        if not (x - 16 >= 0 and x + 16 < W - 2 and y - 36 >= 0 and y + 2 < H - 2):
            continue
        for px, py, face in ((x + 6, y - 8, 1), (x - 6, y - 8, 2), (x, y - 24, 3)):
            if any(X - 16 <= px <= X + 16 and Y - 36 <= py <= Y + 3 for X, Y, *_ in boxes[i + 1:]):
                continue
            out.append((px, py, face, i))
    return out


IZOCUBE_BLOCK = dict(num=60, size=16, mov=(5, -3), sizeA=(2000, 32, 1, 0), sizeX=(2000, 32, 1, 0),
                     sizeY=(2000, 32, 1, 0), sizeZ=(2000, 32, 1, 0), moveX=(3000, 7, 100, 40),
                     moveY=(2000, 3, 60, 30))
IZOCUBE_TIMES = [12345, 777]


# sarvelo: the layers' places and rises after ticks from the reset, and effect mode 3's level.
SARVELO_SPEEDS, SARVELO_STEPS = (0.015, 0.0005, 0.005, 0.025, 0.05, 0.075), (1900,) * 5 + (2300,)
SARVELO_TICKS = [(123, 5000), (255, 9000), (40, 30000)]  # time step, engine time; start at 1000


def sarvelo_ticks(ticks, start=1000):
    x, d, level, out = [0.0] * 6, [0.0] * 6, f32(96.0), []
    for dt, now in ticks:
        for i in range(6):
            x[i] = f32(x[i] - dt * SARVELO_SPEEDS[i])
            if x[i] < -SARVELO_STEPS[i]:
                x[i] = f32(x[i] + SARVELO_STEPS[i])
        d[0] = max(f32(d[0] - dt * 0.002), -400.0)
        d[2] = f32(d[2] - dt * 0.002)
        d[5] = max(f32(d[5] - dt * 0.001), -40.0)
        v = level + dt * (0.002 + (now - start) * 0.007 / 22000)
        level = f32(v - 96.0 if v > 96.0 else v)
        out.append((list(x), (d[0], d[2], d[5]), level))
    return out


# The client logo's mesh path line: gathered points, swelled and wobbled, drawn as curve pieces.
def kiwologo_wobble_angle(v, m, base):
    return f32(cmod(v, m) + base) * TWO_PI / m + base


def kiwologo_path(F, n, verts, outside, path, L, A, T):
    """Draws into F (a worked_values Frame); returns the piece count."""
    v = lambda i: verts[path[i]]
    pts, i = [list(v(0))], 1
    while i <= L - 2 and len(pts) + 2 <= 128 and not outside[path[i]]:
        a, b = v(i), v(i + 1)
        pts += [list(a), [f32(f32(a[c] + b[c]) * 0.5) for c in range(3)]]
        i += 1
    N, zs = len(pts), 0.0
    for p in pts:
        zs = f32(zs + p[2])
    D, half, p0 = f32(zs / f32(N + 1)), (N + 1) // 2, list(pts[0])
    for i in range(N):
        w = half - abs(half - i)
        k = f32(1.0 + f32(f32(w) / f32(100.0)))
        pts[i] = [f32(p0[c] + f32(f32(pts[i][c] - p0[c]) * k)) for c in range(3)]
        angles = [kiwologo_wobble_angle(T + j * n + j * i, m, 100 * n + b * i)
                  for j, m, b in ((1, 5500, 50), (2, 6400, 500), (3, 7300, 250))]
        q = rotate3d(*pts[i], *(f32(2 * 3.141592653 * math.sin(a)) for a in angles))
        f = f32(f32(w) / f32(3000.0))
        pts[i] = [f32(pts[i][c] + f32(f32(q[c] - pts[i][c]) * f)) for c in range(3)]
    K = (N - 2) // 2 if N >= 2 else -1
    if K <= 0:
        return 0
    step = f32(0.05) if D < 1000 else f32(0.1) if D < 5000 else f32(0.2)
    prev, t = (0.0, 0.0, -1.0), 0.0
    while t < K:
        s = int(t)
        u = f32(t - s)
        C = [bezier2(pts[2 * s][c], pts[2 * s + 1][c], pts[2 * s + 2][c], u) for c in range(3)]
        sx, sy, z = ribbon_project_point(C[0], C[1], C[2], F.W, F.H)
        if z > 40 and prev[2] > 40:
            line_aa(F, math.trunc(prev[0]), math.trunc(prev[1]), math.trunc(sx), math.trunc(sy), (0, 64, 192),
                    (A * 128) // 256, 1)
        prev = (sx, sy, z)
        t = f32(t + step)
    return K


KIWOLOGO_PATH_VERTS = [(f32(i * 3 - 90), f32((i % 7) * 4 - 12), f32(2000.0 + i)) for i in range(64)]
KIWOLOGO_PATH_CASES = [(3, 777), (40, 777), (7, 123456)]  # phase number, engine time


# strings: the five strings of a silent spectrum, walked from their far ends by 0.01, each sample
# joined to the last by an opaque anti-aliased line and ringed (radius 1536 / depth, opacity
# (trunc(y x 255 / 1080) & 255) / 2 of its screen y) by the shift blend.
def screen_int(v):
    if not (v > -1.0e8):
        return 0 if v != v else -100000000
    return 100000000 if v > 1.0e8 else math.trunc(v)


def ring_alpha(F, cx, cy, r, rgb, w):
    """Midpoint stepping; each of the eight points of a step blended on its own (shift blend)."""
    if r < 0:
        return
    x, y, d, dE, dSE, w = 0, r, 1 - r, 3, 2 - 2 * r, w & 255
    bgr = (rgb[2], rgb[1], rgb[0])
    while True:
        for px, py in ((cx + x, cy + y), (cx - x, cy + y), (cx - x, cy - y), (cx + x, cy - y),
                       (cx + y, cy + x), (cx - y, cy + x), (cx - y, cy - x), (cx + y, cy - x)):
            if 0 <= px < F.W and 0 <= py < F.H:
                p = F.px[py * F.W + px]
                F.px[py * F.W + px] = (p & 0xFF000000) | sum(
                    (((bgr[c] * w) >> 8) + ((((p >> (8 * c)) & 255) * (255 - w)) >> 8)) << (8 * c) for c in range(3))
        if d >= 0:
            d, dSE, y = d + dSE, dSE + 2, y - 1
        d, dE, x = d + dE, dE + 2, x + 1
        if x > y:
            break


def strings_five_silent(W, H):
    F = Frame(W, H, 0)
    for e in range(5):
        a = f32(-100 + 50 * e)
        q = [(a, f32(-100.0 + 10.0 * i), f32(60 + 16 * i)) for i in range(97)]
        pts = [q[0]]
        for j in range(95):
            pts += [q[j + 1], tuple(f32(f32(q[j + 1][k] + q[j + 2][k]) * 0.5) for k in range(3))]
        t, prev = f32(95.0 - 0.01), None
        while t >= 0:
            k = min(int(t), 94)
            u = f32(t - math.floor(t))
            s = [bezier2(pts[2 * k][c], pts[2 * k + 1][c], pts[2 * k + 2][c], u) for c in range(3)]
            qx, qy, _ = ribbon_project_point(s[0], s[1], s[2], W, H, 1024.0)
            if prev:
                line_aa(F, screen_int(prev[0]), screen_int(prev[1]), screen_int(qx), screen_int(qy), (255, 255, 255),
                        255, 0)
                radius = min(max(screen_int(f32(1536.0 / s[2])), 0), 8192)
                ring_alpha(F, screen_int(qx), screen_int(qy), radius, (255, 255, 255),
                           (screen_int(f32(f32(qy * 255.0) / f32(1080.0))) & 255) // 2)
            prev = (qx, qy)
            t = f32(t - 0.01)
    return F


# strings: the single string of a silent spectrum (its blades from the generator seeded 291).
def plane_normal(x1, y1, z1, x2, y2, z2, x3, y3, z3):
    """The unit normal in single precision; zero for corners on one line."""
    ux, uy, uz = f32(x2 - x1), f32(y2 - y1), f32(z2 - z1)
    vx, vy, vz = f32(x3 - x1), f32(y3 - y1), f32(z3 - z1)
    nx = f32(f32(uy * vz) - f32(uz * vy))
    ny = f32(f32(uz * vx) - f32(ux * vz))
    nz = f32(f32(ux * vy) - f32(uy * vx))
    length = f32(math.sqrt(f32(f32(f32(nx * nx) + f32(ny * ny)) + f32(nz * nz))))
    if not length > 0 or math.isinf(length):
        return 0.0, 0.0, 0.0
    return f32(nx / length), f32(ny / length), f32(nz / length)


def strings_single_path():
    q = [(f32(-30.0 + 5.0 * i), f32(-7.0 + i), f32(10 + 3 * i)) for i in range(97)]
    pts = [q[0]]
    for j in range(95):
        pts += [q[j + 1], tuple(f32(f32(q[j + 1][k] + q[j + 2][k]) * 0.5) for k in range(3))]
    return pts


def strings_sample(pts, t):
    k = min(int(t) if t > 0 else 0, 94)
    u = f32(t - math.floor(t))
    return [bezier2(pts[2 * k][c], pts[2 * k + 1][c], pts[2 * k + 2][c], u) for c in range(3)]


def strings_project(s, W, H):
    x, y, z = ribbon_project_point(s[0], s[1], s[2], W, H, 1024.0)
    return x, y


def strings_single_silent(W, H, dt, fade):
    """The one string of a silent spectrum dt ms after its timing origin, drawn without the grid
    over black: the tube's black rings, then per sample the line, the blade (wipe or growth) and
    the ring; the frame and the counts of blades drawn, hidden and without a normal."""
    F = Frame(W, H, 0)
    pts = strings_single_path()
    g = Rand(291)
    wipe = fade == 0
    length = f32(5.0) if wipe else f32(f32(dt) / f32(160.0))
    wipe_x = f32(3 * dt - 100)
    t, have = f32(95.0 - 0.01), False
    while t >= 0:
        s = strings_sample(pts, t)
        qx, qy = strings_project(s, W, H)
        if have:
            ring_alpha(F, screen_int(qx), screen_int(qy), min(max(screen_int(f32(1536.0 / s[2])), 0), 8192), (0, 0, 0), 255)
        have = True
        t = f32(t - 0.005)
    t, prev3, prev = f32(95.0 - 0.01), None, None
    stats = [0, 0, 0]
    while t >= 0:
        s = strings_sample(pts, t)
        q = strings_project(s, W, H)
        if prev3 is None:
            prev3, prev, t = s, q, f32(t - 0.01)
            continue
        line_aa(F, screen_int(prev[0]), screen_int(prev[1]), screen_int(q[0]), screen_int(q[1]), (255, 255, 255), 64, 0)
        a = f32(g.rand() * 0.001)
        dx, dy, dz = f32(s[0] - prev3[0]), f32(s[1] - prev3[1]), f32(s[2] - prev3[2])
        rx, ry = f32(1.5 * math.sin(a)), f32(1.5 * math.cos(a))
        nx, ny, nz = plane_normal(0.0, 0.0, 0.0, dx, dy, dz, rx, ry, 0.0)
        if nx == 0 and ny == 0 and nz == 0:
            stats[2] += 1
        else:
            p1 = [f32(s[0] + f32(1.5 * nx)), f32(s[1] + f32(1.5 * ny)), f32(s[2] + f32(1.5 * nz))]
            p2 = [f32(p1[0] + f32(length * nx)), f32(p1[1] + f32(length * ny)), f32(p1[2] + f32(length * nz))]
            q1x, q1y = rotate2d(p1[0], p1[1], p2[0], p2[1], f32(0.03))
            q2x, q2y = rotate2d(p1[0], p1[1], p2[0], p2[1], f32(-0.03))
            sp1, sp2 = strings_project(p1, W, H), strings_project(p2, W, H)
            sq1, sq2 = strings_project((q1x, q1y, p1[2]), W, H), strings_project((q2x, q2y, p1[2]), W, H)
            if not wipe or wipe_x > sp1[0]:
                stats[0] += 1
                v = [(screen_int(p[0]), screen_int(p[1])) for p in (sq1, sq2, sp2)]

                def black(x, y):
                    F.px[y * F.W + x] = 0
                fill_face(F, v, black)
                opacity = screen_int(f32(f32(255.0) - f32(sq1[0] / f32(12.0)))) & 255
                line_aa(F, v[0][0], v[0][1], v[2][0], v[2][1], (255, 255, 255), opacity, 0)
                line_aa(F, v[1][0], v[1][1], v[2][0], v[2][1], (255, 255, 255), opacity, 0)
            else:
                stats[1] += 1
        ring_alpha(F, screen_int(q[0]), screen_int(q[1]), min(max(screen_int(f32(1536.0 / s[2])), 0), 8192), (255, 255, 255),
                   (screen_int(f32(f32(q[1] * 255.0) / f32(1080.0))) & 255) // 2)
        prev3, prev = s, q
        t = f32(t - 0.01)
    return F, stats


# particles: one spawned piece from a seeded generator (19 draws, 20 with the drift).
PARTICLE_FIELDS = ('x', 'y', 'ax', 'ay', 'vx', 'vy', 'vz', 'age_rate', 'angle_a', 'turn_a', 'pull_a', 'angle_b',
                   'turn_b', 'pull_b', 'wobble', 'spare_angle')


def particles_spawn(seed, x, y, dx, dy):
    r = Rand(seed).rand
    X, Y, DX, DY = f32(2 * x), f32(2 * y), f32(1.2 * dx), f32(1.2 * dy)
    p = {'countdown': r() % 7 + 1}
    k = r() % 64
    p['x'], p['y'] = f32(X - f32(DX * k)), f32(Y - f32(DY * k))
    p['x'] = f32(p['x'] + (r() % 64 - 32))
    p['y'] = f32(p['y'] + (r() % 64 - 32))
    pa, qa = r(), r()
    p['ax'] = f32((DX + f32(pa % 32) * 0.00390625) * 3)
    p['ay'] = f32((DY + f32(qa % 32) * 0.00390625) * 3)
    a = f32(2.0 * f32(f32(r() % 256) * TWO_PI * 0.00390625))
    speed_draw = r()
    p['vz'] = f32(((r() % 512) - 150) / 24000.0)
    if r() % 32 < 4:
        p['vz'] = f32(p['vz'] + (r() % 10) * 0.01)
    speed = f32((speed_draw % 256) * 0.03125)
    p['vx'], p['vy'] = f32(math.sin(a) * speed), f32(math.cos(a) * speed)
    p['age_rate'] = f32((r() % 500) / 1000.0 + 0.5)
    turn = lambda: f32(f32(r() % 256) * TWO_PI * 0.00390625)
    for side in ('a', 'b'):
        p['angle_' + side] = turn()
        p['turn_' + side] = f32((r() % 128) / 15000.0 + 0.003)
        p['pull_' + side] = f32((r() % 256) / 16384.0)
    p['wobble'], p['spare_angle'] = turn(), turn()
    return p


PARTICLE_SPAWNS = [(7, -100.0, 520.0, 0.4, -1.2), (5, 160.0, 280.0, -0.1, -1.44)]  # seed, x, y, dir_x, dir_y


# rotozoom: a layer's angle and zoom, each step kept as a float.
def rotozoom_angle_zoom(ans, anp, adir, ant, ana, zms, zmt, zma, t):
    a = f32(2.0 * ans * 0.01227184630078125)
    if anp:
        a = f32(a + (2 * cmod(t, anp)) * 3.141592653 / anp)
    if adir:
        a = -a
    if ant:
        a = f32(a + ana * 0.0078125 * wave(t, ant))
    z = f32(zms * 0.0078125)
    if zmt:
        z = f32(z + zma * 0.00390625 * wave(t, zmt))
    return a, z


ROTOZOOM_CASES = [(32, 0, 0, 1000, 64, 96, 2000, 64, 250), (10, 3000, 1, 700, 200, 128, 0, 0, 1234),
                  (200, 0, 0, 900, -100, 200, 500, -80, 4321)]  # ans, anp, adir, ant, ana, zms, zmt, zma, t


if __name__ == '__main__':
    for v, t in PLASMA_CASES:
        rows, steps = picplasma(v, t, 16, 8, 10, 4)
        print('picplasma', v, 't', t, '(x0, u, w, d) by row', steps)
        for r in rows:
            print('   ', r)
    for case in NOISE_TICKS:
        print('noise tick from', case[0], 'add, addw, step', case[1:], '->', noise_tick(*case))
    for v, cros, t in WAVE_CASES:
        F, table, strips = picwave(v, cros, t, wave_pic1, wave_pic2, WAVE_PW, WAVE_PH, 64, 48, WAVE_OLD)
        print('picwave', v, 'cros', cros, 't', t, 'hash 0x%016X' % fnv([p & 0xFFFFFF for p in F]),
              'strips', len(strips), 'first', strips[:3])
        print('    table', table)
        print('    pixels', ', '.join('{%d, %d, 0x%06X}' % (x, y, F[y * 64 + x] & 0xFFFFFF)
                                     for x, y in ((0, 0), (5, 0), (30, 7), (63, 20), (12, 33), (40, 47))))
    for t, change in GENETRON_CASES:
        P = dict(GENETRON_BASE)
        P.update(change)
        print('genetron grid t', t, change)
        for r in genetron_grid(64, 48, genetron_map, P, t):
            print('    {%d, %d, %d, %d, 0x%06X},  // turned %.4f, %.4f' % r)
    for t, change in COPPER_CASES:
        p = dict(COPPER_BASE)
        p.update(change)
        column, info = copper_column(p, t, 32, 40, 3)
        print('copper t', t, change, info)
        print('    ', ', '.join('0x%06X' % v for v in column))
    for v, t, W, H, wP, hP, vertical in SLICER_CASES:
        print('picslicer', v, 't', t, 'vertical' if vertical else 'horizontal',
              slicer_slices(v, t, W, H, wP, hP, vertical))
    for T in IZOCUBE_TIMES:
        bx = izocube_boxes(IZOCUBE_BLOCK, T, 160, 120)
        print('izocube t', T, 'boxes near the frame', [(i, x, y) for i, (x, y, *_) in enumerate(bx) if -20 < x < 180 and -10 < y < 140])
        print('    probes', ', '.join('{%d, %d, %d}' % p[:3] for p in izocube_probes(bx, 160, 120)))
    for (dt, now), (x, d, level) in zip(SARVELO_TICKS, sarvelo_ticks(SARVELO_TICKS)):
        print('sarvelo tick', dt, 'at', now, 'x', ', '.join('%.9gf' % v for v in x), 'rises',
              ', '.join('%.9gf' % v for v in d), 'level %.9gf' % level)
    for n, T in KIWOLOGO_PATH_CASES:
        F = Frame(160, 120, 0)
        K = kiwologo_path(F, n, KIWOLOGO_PATH_VERTS, [0] * 64, list(range(64)), 64, 255, T)
        lit = [(i % 160, i // 160, p) for i, p in enumerate(F.px) if p]
        print('kiwologo path phase', n, 't', T, 'pieces', K, 'hash 0x%016X' % F.hash(), 'lit', len(lit),
              ', '.join('{%d, %d, 0x%08X}' % lit[k * (len(lit) - 1) // 5] for k in range(6)))
    F = strings_five_silent(320, 180)
    lit = [(i % 320, i // 320, p) for i, p in enumerate(F.px) if p]
    print('strings five silent 320 x 180 hash 0x%016X' % F.hash(), 'lit', len(lit),
          ', '.join('{%d, %d, 0x%08X}' % lit[k * (len(lit) - 1) // 5] for k in range(6)))
    for dt, fade in ((100, 0), (1600, 1)):
        F, counts = strings_single_silent(320, 180, dt, fade)
        lit = [(i % 320, i // 320, p) for i, p in enumerate(F.px) if p]
        print('strings single silent 320 x 180 dt', dt, 'fade', fade, 'blades drawn, hidden, flat', counts,
              'hash 0x%016X' % F.hash(), 'lit', len(lit), ', '.join('{%d, %d, 0x%08X}' % lit[k * (len(lit) - 1) // 5] for k in range(6)))
    for seed, x, y, dx, dy in PARTICLE_SPAWNS:
        p = particles_spawn(seed, x, y, dx, dy)
        print('particle spawned from seed', seed, 'at', (x, y), 'towards', (dx, dy), 'countdown', p['countdown'], 'fields',
              ', '.join('%.9gf' % p[k] for k in PARTICLE_FIELDS))
    for case in ROTOZOOM_CASES:
        print('rotozoom ans, anp, adir, ant, ana, zms, zmt, zma, t', case, 'angle %.9gf zoom %.9gf' % rotozoom_angle_zoom(*case))
