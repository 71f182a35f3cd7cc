#include "sources/pictures/twister_kernels.h"

namespace {
inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
inline int32_t absolute(int32_t v) { return v < 0 ? -v : v; }
}  // namespace

void twister_walk_ref(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                      int32_t phase, int32_t shift) {
  constexpr int32_t S = twister_map_side, half = S / 2;
  const int32_t ox = w / 2, oy = h / 2;
  int32_t c = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = dst + int64_t{y} * w;
    for (int32_t x = 0; x < w; ++x) {
      // Frames larger than the maps reach past them: the lookups hold at their edges.
      const int32_t k = clamp(c + phase, 0, twister_ring - 1);
      const int32_t dx = x - ox - t.cx[k], dy = y - oy - t.cy[k];
      const int32_t b = t.radius[int64_t{clamp(absolute(dy), 0, S - 1)} * S + clamp(absolute(dx), 0, S - 1)];
      const int32_t row = t.angle[int64_t{clamp(dy + half, 0, S - 1)} * S + clamp(dx + half, 0, S - 1)];
      const int32_t column = (shift + t.depth[b]) & 1023;
      out[x] = texture[row * 1024 + column];
      c = t.step[b];
    }
  }
}

namespace {
// The walk is one chain from pixel to pixel (each depth picks the next centre), so its speed is
// the chain's latency: the frame's own table of next centres and columns by depth takes two
// dependent look-ups out of every link. Frames that reach past the maps clamp every look-up.
void walk_clamped(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                  int32_t phase, int32_t shift) {
  constexpr int32_t S = twister_map_side, half = S / 2;
  const int32_t ox = w / 2, oy = h / 2;
  struct next_t {
    int32_t cx, cy, column;
  };
  next_t next[twister_ring];
  for (int32_t b = 0; b < twister_ring; ++b) {
    const int32_t k = clamp(t.step[b] + phase, 0, twister_ring - 1);
    next[b] = {ox + t.cx[k], oy + t.cy[k], (shift + t.depth[b]) & 1023};
  }
  const int32_t k0 = clamp(phase, 0, twister_ring - 1);
  int32_t cx = ox + t.cx[k0], cy = oy + t.cy[k0];
  const uint16_t* radius = t.radius;
  const uint16_t* angle = t.angle + int64_t{half} * S + half;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = dst + int64_t{y} * w;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t dx = x - cx, dy = y - cy;
      const int32_t ax = clamp(absolute(dx), 0, S - 1), ay = clamp(absolute(dy), 0, S - 1);
      const int32_t sx = clamp(dx, -half, S - 1 - half), sy = clamp(dy, -half, S - 1 - half);
      const next_t& n = next[radius[int64_t{ay} * S + ax]];
      const uint32_t row = angle[int64_t{sy} * S + sx];
      out[x] = texture[row * 1024 + static_cast<uint32_t>(n.column)];
      cx = n.cx;
      cy = n.cy;
    }
  }
}

// Inside the maps the centre (cx, cy) and the pixel (x, y) meet in one index of the maps around
// (768, 768): (y - cy + 768) x 1536 + x - cx + 768 = y x 1536 + x + o, o the centre's own part.
// A link of the chain is then an add and two look-ups: the mirrored radius, and by its depth
// the next centre's o.
void walk_around(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                 int32_t phase, int32_t shift) {
  constexpr int32_t S = twister_map_side, half = S / 2;
  const int32_t ox = w / 2, oy = h / 2;
  const auto o_of = [&](int32_t k) { return int64_t{(half - oy - t.cy[k]) * S + half - ox - t.cx[k]}; };
  // o wide already and the maps walked by pointer: nothing but the two look-ups in the chain.
  int64_t next[twister_ring];
  uint32_t column[twister_ring];
  for (int32_t b = 0; b < twister_ring; ++b) {
    next[b] = o_of(clamp(t.step[b] + phase, 0, twister_ring - 1));
    column[b] = static_cast<uint32_t>((shift + t.depth[b]) & 1023);
  }
  int64_t o = o_of(clamp(phase, 0, twister_ring - 1));
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = dst + int64_t{y} * w;
    const uint16_t* radius = t.around + int64_t{y} * S;
    const uint16_t* angle = t.angle + int64_t{y} * S;
    for (const uint16_t* const end = radius + w; radius != end; ++radius, ++angle, ++out) {
      const uint32_t b = radius[o];
      *out = texture[uint32_t{angle[o]} * 1024 + column[b]];
      o = next[b];
    }
  }
}
}  // namespace

void twister_mirror_radius(twister_tables* t) {
  if (!t || !t->around || !t->radius) return;
  constexpr int32_t S = twister_map_side, half = S / 2;
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = 0; x < S; ++x)
      t->around[int64_t{y} * S + x] = t->radius[int64_t{absolute(y - half)} * S + absolute(x - half)];
}

void twister_walk(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                  int32_t phase, int32_t shift) {
  // The centre stays within 128 of (w / 2, h / 2): offsets reach -(w / 2 + 128) .. w - 1 - w / 2
  // + 128, inside the maps for frames up to 1280 x 1280.
  const bool inside = w / 2 + 128 <= twister_map_side / 2 && h / 2 + 128 <= twister_map_side / 2 &&
                      w - 1 - w / 2 + 128 <= twister_map_side / 2 - 1 && h - 1 - h / 2 + 128 <= twister_map_side / 2 - 1;
  if (inside && t.around)
    walk_around(dst, w, h, texture, t, phase, shift);
  else
    walk_clamped(dst, w, h, texture, t, phase, shift);
}
