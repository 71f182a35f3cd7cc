#!/usr/bin/python3
"""Values of the scene sources worked out from the written rules alone, for the tests' literals.
mtadist: for chosen output pixels of a 1280 x 720 screen over a 1600 x 1440 picture, the
picture row and column that the rules copy there.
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


if __name__ == '__main__':
    defaults = (10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5)
    spec = {3: 0.5, 70: 2.5}
    pts = [(0, 0), (0, 719), (10, 100), (211, 359), (915, 0), (915, 719), (1279, 719)]
    for x, y, row, col in mtadist(12345, spec, defaults, pts):
        print('{%d, %d, %d, %d},' % (x, y, row, col))
