// The stroke painter's output pinned: every kind on a noisy source with the clip player's
// values and a few edge values, as hashes of the frame and of the recorder's calls. A faster
// search must draw and record exactly the same strokes.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "posteffects/painter/gpf_paint.h"

namespace {
uint64_t g_calls_hash = 0;
// One FNV-1a style step over a whole value instead of a byte. The multiply follows the xor, so the
// hash depends on order as well as content.
void mix(uint64_t* h, uint64_t v) { *h = (*h ^ v) * 0x100000001B3ull; }
void record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
            const uint8_t* rgb, uint8_t opacity) {
  // The casts to uint32_t keep a negative coordinate from sign-extending into the upper half of
  // the 64-bit hash input.
  for (const int32_t v : {kind, x1, y1, x2, y2, x3, y3, int32_t{rgb[0]}, int32_t{rgb[1]}, int32_t{rgb[2]}, int32_t{opacity}})
    mix(&g_calls_hash, static_cast<uint32_t>(v));
}

struct paint_case {
  int32_t strokes, segments, kind, fill, r_in, r_out, start, spread, arc, tol;
  uint64_t frame_hash, calls_hash;
};

TEST(PainterPinned, SameStrokesForEveryKind) {
  const int32_t W = 160, H = 120;
  const int32_t old_w = screen_width, old_h = screen_height;
  const uint32_t old_seed = eng_rand_state();
  screen_width = W;
  screen_height = H;
  if (!coltab) gfx_init();
  std::vector<uint32_t> src(W * H);
  uint32_t s = 99;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      s = s * 1664525u + 1013904223u;
      // The last columns overflow red: at x = 140 the term is 7 * 40 = 280, which sets bit 24 and
      // leaves 24 plus noise in the red byte. The pinned hashes include this.
      src[y * W + x] = ((x / 20) * 40 + (s >> 28)) << 16 | ((y / 15) * 30 + (s >> 29)) << 8 | ((x + y) & 255);
    }
  // A calls_hash of 0xcbf29ce484222325 is the untouched start value: that case must make no
  // recorder call.
  const paint_case cases[] = {
      {400, 75, 4, 1, 8, 16, 0, 360, 360, 10, 0x273abc8718892202ull, 0x5a8a9b8c328bf069ull},
      {60, 0, 0, 0, 3, 9, 45, 90, 120, 20, 0x842305fb779a9e4full, 0xcbf29ce484222325ull},
      {60, 0, 1, 1, 2, 12, 0, 360, 360, 25, 0x52f323cf851ad77bull, 0x1676294f6853ced2ull},
      {60, 0, 1, 0, 2, 12, 10, 30, 60, 25, 0x04079f5b8720f666ull, 0xcbf29ce484222325ull},
      {40, 0, 2, 0, 4, 10, 0, 360, 720, 15, 0x353baf17b8da51e1ull, 0xcbf29ce484222325ull},
      {40, 0, 3, 0, 4, 10, 90, 1, 360, 15, 0x3b0163b319483fa4ull, 0xcbf29ce484222325ull},
      {30, 20, 4, 0, 1, 30, -400, 5000, 90, 8, 0x3e47e847d225f670ull, 0xe9d7f3495fadcc60ull},
      {30, 20, 4, 0, 5, 6, 0, 360, 100000, 3, 0x552e243a2cdbc01bull, 0x4398781fef7f47bdull},
  };
  for (const paint_case& pc : cases) {
    std::vector<uint32_t> dst(W * H, 0);
    g_calls_hash = 0xCBF29CE484222325ull;
    // Reseeding for each case keeps its hashes independent of the cases before it.
    eng_srand(4242);
    pe_gpf_paint(dst.data(), 0, src.data(), pc.strokes, pc.segments, pc.kind, 200, pc.fill, pc.r_in, pc.r_out,
                 pc.start, pc.spread, pc.arc, pc.tol, 0, 10, record);
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint32_t p : dst) mix(&h, p);
    // Mixing in the next random number pins how far the generator advanced, so an extra or missing
    // draw fails even when the pixels agree.
    mix(&h, static_cast<uint32_t>(eng_rand()));
    EXPECT_EQ(h, pc.frame_hash) << "kind " << pc.kind << " strokes " << pc.strokes;
    EXPECT_EQ(g_calls_hash, pc.calls_hash) << "kind " << pc.kind << " strokes " << pc.strokes;
  }
  // The checks above are EXPECT, not ASSERT, so a mismatch still reaches this restore of the
  // shared globals.
  screen_width = old_w;
  screen_height = old_h;
  eng_srand(old_seed);
}
}  // namespace
