// Morse dot and dash signs, a 5 x 5 sheet of 64-pixel compass signs, and two 16 x 16 key
// pictures: a made-up key of no value from a fixed seed (one byte per bit, 0 or 255) and its
// public companion; the game stage's ship, enemy, shots, puffs, muzzle flashes, terrain and
// banner.
#include "data/gen/gen_crypto.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/gen/gen_writers.h"

namespace {
// RGBA, transparent black.
struct rgba_sheet {
  int w, h;
  bytes px;
  rgba_sheet(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
  void set(int x, int y, uint8_t a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(size_t(y) * w + x) * 4];
    p[0] = p[1] = p[2] = 255;
    if (a > p[3]) p[3] = a;
  }
};

void disc(rgba_sheet& s, double cx, double cy, double r) {
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d < r) s.set(x, y, static_cast<uint8_t>(d > r - 1 ? 255 * (r - d) : 255));
    }
}
void bar(rgba_sheet& s, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s.set(x, y, 255);
}
// A needle from the cell centre towards one of 24 directions, with a ring round the centre.
void compass(rgba_sheet& s, int cell) {
  const int ox = (cell % 5) * 64, oy = (cell / 5) * 64;
  const double a = cell * 6.283185307 / 25.0;
  for (int t = 0; t < 26; ++t) {
    const double x = ox + 32 + std::sin(a) * t, y = oy + 32 - std::cos(a) * t;
    for (int k = -1; k <= 1; ++k) s.set(int(x) + k, int(y), 255);
  }
  for (int k = 0; k < 360; ++k) {
    const double b = k * 6.283185307 / 360;
    s.set(int(ox + 32 + 28 * std::cos(b)), int(oy + 32 + 28 * std::sin(b)), 255);
  }
}

// Opaque RGBA on black, for the keyed sprites of the game stage (black is their transparent key).
struct sprite_sheet {
  int w, h;
  bytes px;
  sprite_sheet(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  }
  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(size_t(y) * w + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  bytes png() const { return gen_png(px.data(), w, h, 4); }
};

// A ship seen from above: a hull triangle with two wings; the frame number moves the exhaust.
sprite_sheet ship(int frame, bool enemy) {
  sprite_sheet s(64, 64);
  for (int y = 0; y < 56; ++y) {
    const int half = enemy ? (56 - y) * 24 / 56 : y * 24 / 56;
    for (int x = 32 - half; x <= 32 + half; ++x) {
      const bool wing = y > 30 && y < 42;
      s.set(x, y, enemy ? 200 : 80, enemy ? 60 : 160, enemy ? 60 : 230);
      if (wing) s.set(x, y, 220, 220, 220);
    }
  }
  const int flame = 56 + 2 * frame;
  for (int y = 56; y < flame + 2 && !enemy; ++y)
    for (int x = 29; x <= 35; ++x) s.set(x, y, 255, 160, 40);
  if (enemy)
    for (int x = 26; x <= 38; ++x) s.set(x, 8 + 4 * frame, 255, 255, 80);
  return s;
}

sprite_sheet streak(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  sprite_sheet s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = w / 4; x < w - w / 4; ++x) s.set(x, y, r, g, b);
  return s;
}

// Puff k of 16: a ring of fire that widens and cools.
sprite_sheet puff(int k) {
  sprite_sheet s(48, 48);
  const double r = 4 + 1.2 * k;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const double d = std::hypot(x + 0.5 - 24, y + 0.5 - 24);
      if (d < r && d > r * 0.4) s.set(x, y, 255, static_cast<uint8_t>(220 - 12 * k), static_cast<uint8_t>(80 - 4 * k));
    }
  return s;
}

sprite_sheet flash(int k) {
  sprite_sheet s(10, 20);
  for (int y = 20 - 2 * (7 - k); y < 20; ++y)
    for (int x = 2; x < 8; ++x) s.set(x, y, 255, 255, static_cast<uint8_t>(255 - 30 * k));
  return s;
}

// Rocky side terrain: 328 x 2160, bands of browns with a ragged edge.
sprite_sheet terrain() {
  sprite_sheet s(328, 2160);
  uint32_t seed = 0x7E44A1u;
  for (int y = 0; y < s.h; ++y) {
    seed = seed * 214013u + 2531011u;
    const int edge = 40 + static_cast<int>(seed >> 16 & 63);
    for (int x = edge; x < s.w; ++x) {
      const uint8_t v = static_cast<uint8_t>(90 + ((x / 8 + y / 12) % 5) * 20);
      s.set(x, y, v, static_cast<uint8_t>(v * 3 / 4), static_cast<uint8_t>(v / 2));
    }
  }
  return s;
}

// The stage-end banner: white bars on transparent, tinted as it is drawn.
bytes banner() {
  rgba_sheet s(256, 32);
  for (int y = 6; y < 26; ++y)
    for (int x = 8; x < 248; ++x)
      if ((x / 12) % 2 == 0 || y < 9 || y > 22) s.set(x, y, 255);
  return gen_png(s.px.data(), s.w, s.h, 4);
}

bytes key_bytes(uint32_t seed) {
  bytes k(256);
  for (uint8_t& b : k) {
    seed = seed * 214013u + 2531011u;
    b = (seed >> 16 & 1) ? 255 : 0;
  }
  return k;
}

bool gen_crypto_stage(const std::string& dir) {
  bool ok = true;
  const char* ships[3] = {"velmora.png", "velmora_.png", "velmora__.png"};
  for (int f = 0; f < 3; ++f) ok &= gen_write_file(dir + ships[f], ship(f, false).png());
  ok &= gen_write_file(dir + "velmora_shot2.png", streak(8, 32, 120, 255, 255).png());
  ok &= gen_write_file(dir + "velmora2.png", ship(0, true).png());
  ok &= gen_write_file(dir + "velmora2_.png", ship(1, true).png());
  ok &= gen_write_file(dir + "velmora2_shot.png", streak(12, 32, 255, 255, 255).png());
  ok &= gen_write_file(dir + "velmora2_shot2.png", streak(12, 32, 255, 80, 200).png());
  ok &= gen_write_file(dir + "velmora_terrain.png", terrain().png());
  for (int k = 0; k < 16; ++k)
    ok &= gen_write_file(dir + "explozia" + std::to_string(k + 1) + ".png", puff(k).png());
  for (int k = 0; k < 7; ++k)
    ok &= gen_write_file(dir + "velmora_shot_blast" + std::to_string(k + 1) + ".png", flash(k).png());
  ok &= gen_write_file(dir + "velmora_stage_end.png", banner());
  return ok;
}
}  // namespace

bool gen_crypto(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/crypto/";
  bool ok = true;
  rgba_sheet dot(12, 12);
  disc(dot, 6, 6, 4);
  ok &= gen_write_file(dir + "dot.png", gen_png(dot.px.data(), dot.w, dot.h, 4));
  rgba_sheet minus(28, 12);
  bar(minus, 2, 4, 26, 8);
  ok &= gen_write_file(dir + "minus.png", gen_png(minus.px.data(), minus.w, minus.h, 4));
  rgba_sheet signs(320, 320);
  for (int c = 0; c < 25; ++c) compass(signs, c);
  ok &= gen_write_file(dir + "signs.png", gen_png(signs.px.data(), signs.w, signs.h, 4));
  const bytes priv = key_bytes(0x1C0FFEEu);
  ok &= gen_write_file(dir + "ltcpriv.tga", gen_tga(priv.data(), 16, 16, 1));
  const bytes pub = key_bytes(0x2BADC0Du);
  ok &= gen_write_file(dir + "ltcc.png", gen_png(pub.data(), 16, 16, 1));
  ok &= gen_crypto_stage(dir);
  return ok;
}
