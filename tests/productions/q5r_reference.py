#!/usr/bin/python3
"""q5r's figures worked out from the written rules alone, for the tests' literals: the spinning
star's point offsets after one step, the first segments of a branching bolt at 1280 x 720 from
a seeded generator, the arms of a ray burst after its launch and two steps, the spiral's phase
after three steps, and which strokes of the q5rintro title show as lines or flash as rings at
t = 120 (1280 wide) from a seeded generator. Run: python3 q5r_reference.py"""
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


def star(points, scale, steps):
    """Each point (a, b, c, angle) after `steps` steps: the angle grows by (i + 1) 0.005 a step,
    S falls by 2 a step; dx = k X, dy = k U with k = S / 64."""
    out = []
    S = max(0, scale - 2 * steps)
    k = S / 64.0
    for i, (a, b, c, ang) in enumerate(points):
        for _ in range(steps):
            ang += (i + 1) * 0.005
        sn, cs = math.sin(ang), math.cos(ang)
        P = a * sn + b * cs
        Q = a * cs - b * sn
        T = c * cs + P * sn
        U = P * cs - c * sn
        X = Q * cs + T * sn
        out.append((k * X, k * U))
    return S, out


def bolt(seed, W, H):
    g = Rand(seed)
    segs = []

    def grow(x, y, angle, length, depth):
        if depth >= 12:
            return
        sn, cs = math.sin(angle), math.cos(angle)
        tip = f32(length + 4.0)
        x1, y1 = math.trunc(x + sn * length), math.trunc(y + cs * length)
        segs.append((x, y, x1, y1, math.trunc(x + sn * tip), math.trunc(y + cs * tip), depth))
        child = f32(length * f32(1.1))
        if depth == 0 or g.rand() % 4 != 0:
            r = g.rand() % 64
            grow(x1, y1, f32(f32(angle - f32(r * 0.015625)) - 0.04), child, depth + 1)
        if depth == 0 or g.rand() % 4 != 0:
            r = g.rand() % 64
            grow(x1, y1, f32(f32(angle + f32(r * 0.015625)) + 0.04), child, depth + 1)

    a0 = f32((g.rand() % 512) * 0.0078125)
    grow(W // 2, H // 2, a0, f32(H // 24), 0)
    return a0, segs


def burst(seed, arms, steps, count_before=0):
    """Arms (angle, bend, bend_speed, length) after a launch and `steps` steps."""
    g = Rand(seed)
    a, b = [], []
    for _ in range(8):
        a.append(f32((g.rand() % 256) * 0.001953125))
        b.append(f32(f32((g.rand() % 128) / 3200.0) - 0.02))
    spin = f32(0.005 if count_before % 2 == 0 else -0.005)
    out = []
    lengths = [f32(g.rand() % 50 + 80) for _ in range(32)]
    for i in range(32):
        ang, bend = f32(i * 0.1963495408125), a[i % 8]
        for _ in range(steps):
            ang = f32(ang + spin)
            bend = f32(bend + b[i % 4])
        out.append((ang, bend, b[i % 4], lengths[i]))
    return [out[i] for i in arms]


def spiral_phase(steps):
    p = f32(0.0)
    for _ in range(steps):
        p = f32(p - 0.11)
    return p


def intro_kinds(seed, t):
    """Per stroke of the 50: 'L' a line, 'R' two rings, '-' nothing."""
    g = Rand(seed)
    out = ''
    for _ in range(50):
        if t < 100 or t - 100 < (g.rand() % 3) * 50:
            out += 'L'
        elif g.rand() % 8 == 7 and t < (g.rand() % 5) * 50:
            out += 'R'
        else:
            out += '-'
    return out


def target(seed, W, H, corner):
    """The first target of a launch: (x, y, corner code), drawing again while the corner repeats."""
    g = Rand(seed)
    bw, bh = max(1, W // 8), max(1, H // 8)
    while True:
        code = 0
        if g.rand() % 2:
            x, code = W - W // 8 - W // 64 + g.rand() % bw, code | 1
        else:
            x = W // 64 + g.rand() % bw
        if g.rand() % 2:
            y, code = H - H // 8 - H // 48 + g.rand() % bh, code | 2
        else:
            y = H // 48 + g.rand() % bh
        if code != corner:
            return x, y, code


def fractal(steps):
    """Size, growth and divisor after a launch and `steps` steps."""
    size, growth, div = f32(0), f32(8), f32(4)
    for _ in range(steps):
        if div > 2.0:
            div = f32(div - 0.025)
        g = growth
        size = f32(size + g)
        if g > 5.0:
            growth = f32(g - f32(0.5))
    return size, growth, div


def pinwheel(i, turn, steps, H, corners):
    """A pinwheel started in record i at turn T, after `steps` steps: the corners' shape offsets,
    its scale and the next turn."""
    out = []
    for k in corners:
        a = (k - i) * 0.392699081625 + turn
        m = 15.0 if (i + k) % 2 else 10.0
        out.append((f32(math.sin(a) * m), f32(math.cos(a) * m)))
    scale = f32(1.0)
    for _ in range(steps):
        scale = f32(scale + f32(f32(f32(H) * f32(0.15)) / f32(480.0)))
    return out, scale, f32(turn + 0.09817477040625)


if __name__ == '__main__':
    pts = [(30.0, -20.0, 10.0, 0.7), (-15.0, 25.0, 40.0, 2.0)]
    S, out = star(pts, 64, 1)
    print('star, one step from S = 64: S', S, ', '.join('{%.17g, %.17g}' % d for d in out))
    a0, segs = bolt(4321, 1280, 720)
    print('bolt, seed 4321, a0 %.9g, %d segments' % (a0, len(segs)))
    deepest = next(i for i, s in enumerate(segs) if s[6] == 11)
    for i in (0, 1, 2, 3, deepest):
        print('  segment %d: {%s}' % (i, ', '.join(str(v) for v in segs[i])))
    for i, (ang, bend, speed, length) in zip((0, 5, 31), burst(2024, (0, 5, 31), 2)):
        print('burst, seed 2024, two steps: arm %d {%.9g, %.9g, %.9g, %.9g}' % (i, ang, bend, speed, length))
    print('spiral phase after three steps: %.9g' % spiral_phase(3))
    print('intro, seed 3, t 120:', intro_kinds(3, 120))
    print('target, seed 99, 1280 x 720, last corner 0:', target(99, 1280, 720, 0))
    print('target, seed 5, 1280 x 720, last corner 3:', target(5, 1280, 720, 3))
    print('fractal after 10 steps: size %.9g growth %.9g divisor %.9g' % fractal(10))
    sh, sc, tn = pinwheel(3, f32(0.5), 2, 720, (0, 4, 7))
    print('pinwheel 3 from turn 0.5, two steps: corners 0, 4, 7', ['%.9g, %.9g' % c for c in sh],
          'scale %.9g next turn %.9g' % (sc, tn))
