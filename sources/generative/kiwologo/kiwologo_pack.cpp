// Disc packing of the logo mask and the disc cloud built from it.
#include <cmath>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/random.h"
#include "sources/generative/kiwologo/kiwologo.h"

namespace kiwologo_pk {
// Compared as a whole word, so a pixel that differs in one bit counts as outside.
constexpr uint32_t inside = 0xFF000000u;

// Offsets of the nine samples of each ring radius 1..14, in single precision as the packing
// computes them: q sin a and q cos a, with a stepping by a quarter turn's half from 0.
struct ring_table {
  // Row 0 stays unfilled; mask_test stops at ring 1.
  float dx[15][9], dy[15][9];
  int32_t samples;
  ring_table() : samples(0) {
    float angles[16];
    float a = 0.0f;
    // Rounding in single precision leaves the eighth sum near 6.2831850, just under the limit, so
    // a ninth angle close to a full turn is taken. Summing in double would change the sample set.
    while (static_cast<double>(a) < 6.283185306 && samples < 16) {
      angles[samples++] = a;
      a = static_cast<float>(a + 0.78539816325f);
    }
    if (samples > 9) samples = 9;
    for (int q = 1; q < 15; ++q)
      for (int i = 0; i < samples; ++i) {
        dx[q][i] = static_cast<float>(q) * std::sin(angles[i]);
        dy[q][i] = static_cast<float>(q) * std::cos(angles[i]);
      }
  }
};
const ring_table& rings() {
  // Built on the first call and shared by the later ones.
  static const ring_table t;
  return t;
}

// Reads the mask without a bounds check, so callers keep the whole disc inside the screen. The
// centre pixel is not sampled, and a radius of 1 passes without a read.
bool mask_test(const uint32_t* mask, int32_t x, int32_t y, int32_t radius) {
  const ring_table& t = rings();
  const int64_t w = screen_width;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  for (int32_t q = radius - 1; q >= 1; --q) {
    if (q > 14) return false;  // radii stay below 16
    for (int i = 0; i < t.samples; ++i) {
      // The cast cuts the fraction off: x = 20 on ring 3 at an eighth turn gives 22.12 and reads
      // 22, while the opposite sample gives 17.88 and reads 17.
      const int32_t sx = static_cast<int32_t>(fx + t.dx[q][i]);
      const int32_t sy = static_cast<int32_t>(fy + t.dy[q][i]);
      if (mask[sy * w + sx] != inside) return false;
    }
  }
  return true;
}

// A box test with half the summed radii, so neighbours may overlap. Radii 10 and 7 give s = 8:
// centres 7 apart on both axes collide, 8 apart on one axis do not.
bool too_close(const kiwologo_disc& d, int32_t x, int32_t y, int32_t radius) {
  const int32_t s = (d.radius + radius) / 2;
  return std::abs(d.x - x) < s && std::abs(d.y - y) < s;
}

// Discs bucketed by 16-pixel cells: a disc closer than 15 pixels on both axes lies in one of
// the nine cells around a candidate. Every disc stays listed.
struct disc_grid {
  int32_t cols, rows;
  // head holds the newest disc of a cell and next links to the one added before it; -1 ends a
  // list.
  std::vector<int32_t> head, next;
  disc_grid(int32_t w, int32_t h, int32_t capacity)
      : cols(w / 16 + 1), rows(h / 16 + 1), head(static_cast<size_t>(cols) * rows, -1),
        next(static_cast<size_t>(capacity), -1) {}
  // The disc must already be stored at index i, and i must be below the capacity given to the
  // constructor.
  void add(const kiwologo_disc* discs, int32_t i) {
    const size_t c = static_cast<size_t>(discs[i].y / 16) * cols + discs[i].x / 16;
    next[i] = head[c];
    head[c] = i;
  }
  bool collides(const kiwologo_disc* discs, int32_t x, int32_t y, int32_t radius) const {
    const int32_t cx = x / 16, cy = y / 16;
    for (int32_t gy = cy - 1; gy <= cy + 1; ++gy)
      for (int32_t gx = cx - 1; gx <= cx + 1; ++gx) {
        // Cells beyond the border are skipped, so candidates at the edge need no special case.
        if (gx < 0 || gy < 0 || gx >= cols || gy >= rows) continue;
        for (int32_t i = head[static_cast<size_t>(gy) * cols + gx]; i >= 0; i = next[i])
          if (too_close(discs[i], x, y, radius)) return true;
      }
    return false;
  }
};
}  // namespace kiwologo_pk
using namespace kiwologo_pk;

int kiwologo_disc_collides(int32_t x, int32_t y, int32_t radius, const kiwologo_disc* discs,
                           int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (too_close(discs[i], x, y, radius)) return 1;
  return 0;
}

int kiwologo_disc_fits(const uint32_t* mask, int32_t x, int32_t y, int32_t radius,
                       const kiwologo_disc* discs, int32_t count) {
  // These bounds must hold before mask_test, which indexes the mask directly.
  if (!mask || radius > 15 || x - radius < 0 || y - radius < 0 || x + radius >= screen_width ||
      y + radius >= screen_height)
    return 0;
  if (!mask_test(mask, x, y, radius)) return 0;
  return kiwologo_disc_collides(x, y, radius, discs, count) ? 0 : 1;
}

// Goes from large discs to small ones, so the later passes fill the gaps left by the earlier. It
// stops early at capacity, and count_out gets the number stored on both exits.
void kiwologo_pack_discs(const uint32_t* mask, const uint32_t* colours, kiwologo_disc* discs,
                         int32_t* count_out, int32_t capacity) {
  gfx_srand(13623);
  int32_t count = 0;
  const int32_t w = screen_width, h = screen_height;
  disc_grid grid(w > 0 ? w : 0, h > 0 ? h : 0, capacity > 0 ? capacity : 0);
  for (int32_t R = 16; R >= 5; --R) {
    log_msg("--------------------");
    const int32_t step = R / 2;
    for (int32_t y = R; y + R < h; y += step)
      for (int32_t x = R; x + R < w; x += step) {
        // The radius stays below R, which keeps the disc inside the margins of the two loops: R =
        // 16 gives step 8 and at most 15. It is drawn before the tests, so rejected candidates
        // also advance the random sequence.
        const int32_t radius = step + gfx_rand() % step;
        if (!mask || !mask_test(mask, x, y, radius)) continue;
        if (grid.collides(discs, x, y, radius)) continue;
        if (count >= capacity) {
          log_msg("out of data");
          if (count_out) *count_out = count;
          return;
        }
        // Without a colour picture the disc is black.
        const uint32_t c = colours ? colours[static_cast<int64_t>(y) * w + x] : 0u;
        discs[count] = kiwologo_disc{x, y, radius, static_cast<uint8_t>(c >> 16),
                                     static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
        grid.add(discs, count);
        // The result is dropped, but the draw moves the sequence on; removing it would change the
        // radii of all later candidates.
        gfx_rand();
        ++count;
      }
  }
  if (count_out) *count_out = count;
  log_msg("num: %d", count);
}

void kiwologo_discs_to_cloud(kiwologo_particle* particles, const kiwologo_disc* discs, int32_t count) {
  gfx_srand(201527);
  const int32_t W = screen_width / 2, H = screen_height / 2;
  constexpr float inv = 1.0f / 4096.0f;
  for (int32_t i = 0; i < count; ++i) {
    const kiwologo_disc& d = discs[i];
    kiwologo_particle& p = particles[i];
    // Larger discs are pulled to smaller depths: a remainder of 100 with radius 10 gives 100 + 513
    // - 320 = 293.
    const float z = static_cast<float>(gfx_rand() % 512 + 513 - 32 * d.radius);
    p.z = z;
    // Position and size scale with z, so x / z, y / z and size / z do not depend on the random
    // depth. At z = 293 a radius of 10 becomes about 0.72.
    p.x = static_cast<float>(d.x - W) * inv * z;
    p.y = static_cast<float>(H - d.y) * inv * z;
    p.size = static_cast<float>(d.radius) * inv * z;
    p.r = d.r, p.g = d.g, p.b = d.b;
  }
}
