#!/usr/bin/python3
"""Values of the scene sources worked out from the written rules alone, for the tests' literals.
mtadist: for chosen output pixels of a 1280 x 720 screen over a 1600 x 1440 picture, the
picture row and column that the rules copy there.
poemviz: one word turned about all three axes (angles from the fixed turn, a swing of a period
and a steady spin, at show times past an hour), offset and projected: rx, ry, depth, sx, sy.
Run: python3 scenes_reference.py"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', float(x)))[0]


def trunc(v):
    return int(math.trunc(v))


def mtadist(t, spectrum, params, pixels, W=1600, H=1440, sw=1280, sh=720):
    """spectrum: {bin: value}, every other bin 0. Returns (x, y, picture row, picture column)."""
    (div1_add, div1_mul, div2_add, div2_mul, time1, time1_mul, time1_amp, time2, time2_amp,
     time2_fft_mul, hor_shift_speed, hor_fft_mul) = params
    S = f32(0)
    for i in range(1024):
        S = f32(S + f32(spectrum.get(i, 0.0)))
    div1 = trunc(f32(div1_add + f32(f32(div1_mul * 0.00390625) * S)))
    div2 = trunc(f32(div2_add + f32(f32(div2_mul * 0.00390625) * S)))
    div1, div2 = max(div1, 1), max(div2, 1)
    shift = (t // hor_shift_speed) % W
    out = []
    for x, y in pixels:
        p1 = (time1_mul * x + t) % time1
        a1 = 6.283185306 * p1 / time1
        p2 = (trunc(f32(f32(spectrum.get(x // div1, 0.0)) * f32(time2_fft_mul))) + t) % time2
        a2 = 6.283185306 * p2 / time2
        h = trunc(math.sin(a1) * time1_amp + (H - sh) + math.sin(a2) * time2_amp)
        h = min(max(h, 32), H - 1)
        v = x + shift + trunc(f32(f32(spectrum.get(x // div2, 0.0)) * f32(hor_fft_mul)))
        u = abs(v)
        if u >= W:
            u = 2 * W - 1 - u
        if u < 0:
            u %= W
        start = ((H - h) // 2) << 16
        step = (h * 65536) // sh
        out.append((x, y, (start + y * step) >> 16, u))
    return out


def cmod(a, b):
    """The remainder with the sign of the dividend."""
    return int(math.fmod(a, b))


def poemviz_angle(rot, amp, period, add, t):
    two_pi, pi = 6.283185306, 3.141592653
    swing = math.sin(two_pi * cmod(t, period) / period) if period >= 1 else 0.0
    a = (two_pi * rot + amp * swing) / 1024
    if add != 0:
        a += 2 * cmod(t, add) * pi / add
    return a


def poemviz_word(word, rots, pos, scale, mid, t):
    """word (x, y, z); rots: three (rot, period, amp, add); pos: (pos_x, pos_y, pos_z) with no
    swing. Returns the angles, rx, ry, depth, sx, sy."""
    x, y, z = word
    a, b, c = (poemviz_angle(r, amp, per, add, t) for r, per, amp, add in rots)
    x1 = x * math.sin(b) + z * math.cos(b)
    d = x1 * math.cos(a) - y * math.sin(a)
    z1 = x * math.cos(b) - z * math.sin(b)
    y1 = x1 * math.sin(a) + y * math.cos(a)
    rx = z1 * math.cos(c) + y1 * math.sin(c) + pos[0] / 10
    ry = y1 * math.cos(c) - z1 * math.sin(c) + pos[1] / 10
    depth = d + pos[2] / 10
    sx = mid[0] + scale * rx / depth
    sy = mid[1] - ry * scale / depth
    return (a, b, c), rx, ry, depth, sx, sy


POEMVIZ_CASES = [
    # word, (rot, period, amp, add) for x, y, z, (pos_x, pos_y, pos_z), scale, mid, t
    ((100, 50, 256), ((0, 1, 0, 0), (0, 1, 0, 0), (200, 1, 0, 0)), (0, 0, 0), 512, (320, 240), 0),
    ((-40, 70, 300), ((50, 1, 0, 0), (300, 1, 0, 0), (700, 1, 0, 0)), (123, -45, 5000), 512, (320, 240), 0),
    ((30, -20, 400), ((0, 1, 0, 0), (0, 1, 0, 0), (10, 3000, 100, 5000)), (0, 0, 0), 400, (100, 80), 3725431),
    ((60, 10, 500), ((-20, 7000, 40, -7000), (0, 1, 0, 0), (300, 1, 0, -9000)), (0, 0, 0), 256, (160, 120), 3999999),
]


if __name__ == '__main__':
    for word, rots, pos, scale, mid, t in POEMVIZ_CASES:
        angles, rx, ry, depth, sx, sy = poemviz_word(word, rots, pos, scale, mid, t)
        print('// sx %.4f sy %.4f' % (sx, sy))
        print('{%.6ff, %.6ff, %.6ff, %.4ff, %.4ff, %.4ff, %d, %d},' % (
            angles[0], angles[1], angles[2], rx, ry, depth, math.trunc(sx), math.trunc(sy)))
    defaults = (10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5)
    spec = {3: 0.5, 70: 2.5}
    pts = [(0, 0), (0, 719), (10, 100), (211, 359), (915, 0), (915, 719), (1279, 719)]
    for x, y, row, col in mtadist(12345, spec, defaults, pts):
        print('{%d, %d, %d, %d},' % (x, y, row, col))
