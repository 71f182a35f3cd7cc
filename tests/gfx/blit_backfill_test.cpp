// The back-to-front drawing of fills and one-colour blits against the same drawing done
// forwards with gfx_fill_rect and gfx_blit, pixel for pixel with the fourth bytes, on random
// drawings at small odd sizes, rows over 4096 wide and at 1280 x 720, whole or in bands of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blit_backfill.h"
#include "gfx/coltab.h"
#include "gfx/raster.h"

namespace {
struct BlitBackfill : ::testing::Test {
  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override {
    saved_w = screen_width;
    saved_h = screen_height;
    ASSERT_NE(coltab, nullptr);
    saved_coltab.assign(coltab, coltab + 256 * 256);
  }
  void TearDown() override {
    std::copy(saved_coltab.begin(), saved_coltab.end(), coltab);
    screen_width = saved_w;
    screen_height = saved_h;
  }
  int32_t saved_w = 0, saved_h = 0;
  std::vector<uint8_t> saved_coltab;
};

// One step of a drawing: a fill (inclusive corners) or a group of blits of the texture.
struct step {
  bool fill;
  int32_t x1, y1, x2, y2;
  uint32_t colour;
  std::vector<int32_t> blits;  // x, y, w, h, sx, sy per blit
};

struct drawing {
  int32_t w, h;
  std::vector<uint32_t> start;
  std::vector<uint32_t> texels;
  image tex{};
  uint8_t opacity;
  std::vector<step> steps;
};

drawing random_drawing(std::mt19937& rng, int32_t w, int32_t h, int32_t steps, int32_t tex_w, int32_t tex_h) {
  drawing d{w, h, std::vector<uint32_t>(size_t(w) * h), {}, {}, 0, {}};
  for (uint32_t& p : d.start) p = rng();
  // One colour, and fourth bytes that vary (the blits never read them).
  const uint32_t rgb = rng() & 0xFFFFFFu;
  d.texels.resize(size_t(tex_w) * tex_h);
  for (uint32_t& p : d.texels) p = rgb | (rng() & 0xFF000000u);
  d.tex.kind = 2;
  d.tex.width = tex_w;
  d.tex.height = tex_h;
  d.tex.pixels = reinterpret_cast<uint8_t*>(d.texels.data());
  d.opacity = static_cast<uint8_t>(rng());
  auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % uint32_t(n + n / 2 + 8)) - n / 4 - 4; };
  for (int32_t i = 0; i < steps; ++i) {
    step s{};
    s.fill = rng() % 3 == 0;
    if (s.fill) {
      s.x1 = coord(w), s.y1 = coord(h);
      s.x2 = s.x1 + static_cast<int32_t>(rng() % uint32_t(w / 3 + 3)) - 1;
      s.y2 = s.y1 + static_cast<int32_t>(rng() % uint32_t(h / 3 + 3)) - 1;
      s.colour = rng() & 0xFFFFFFu;
    } else {
      const int32_t n = static_cast<int32_t>(rng() % 40);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t side = static_cast<int32_t>(rng() % uint32_t(std::max(w, h) / 4 + 3));
        s.blits.insert(s.blits.end(), {coord(w), coord(h), side, side, coord(tex_w), coord(tex_h)});
      }
    }
    d.steps.push_back(std::move(s));
  }
  return d;
}

uint8_t channel(uint32_t v, int c) { return static_cast<uint8_t>(v >> (8 * c)); }

std::vector<uint32_t> forwards(const drawing& d) {
  screen_width = d.w;
  screen_height = d.h;
  std::vector<uint32_t> f = d.start;
  for (const step& s : d.steps) {
    if (s.fill) {
      const uint8_t c[3] = {channel(s.colour, 2), channel(s.colour, 1), channel(s.colour, 0)};
      gfx_fill_rect(f.data(), s.x1, s.y1, s.x2, s.y2, c);
      continue;
    }
    for (size_t k = 0; k < s.blits.size(); k += 6)
      gfx_blit(f.data(), s.blits[k], s.blits[k + 1], s.blits[k + 2], s.blits[k + 3], &d.tex, s.blits[k + 4],
               s.blits[k + 5], 0, 0, d.opacity);
  }
  return f;
}

// Backwards in `bands` bands of rows, or an empty frame when the blend cannot be resolved so.
// With `under` the frame starts as noise that stands for `under` everywhere.
std::vector<uint32_t> backwards(const drawing& d, int32_t bands, const uint32_t* under = nullptr) {
  std::vector<uint32_t> f = d.start;
  if (under)
    for (size_t i = 0; i < f.size(); ++i) f[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
  blit_blend_powers powers;
  if (!powers.make(d.texels[0] & 0xFFFFFFu, blit_level(0, d.opacity))) return {};
  std::vector<blit_rect> rects;
  for (int32_t b = 0; b < bands; ++b) {
    blit_backfill back;
    const int32_t y0 = d.h * b / bands, y1 = d.h * (b + 1) / bands;
    if (y0 == y1) continue;
    EXPECT_TRUE(back.begin(f.data(), d.w, d.h, y0, y1, &powers));
    for (size_t i = d.steps.size(); i-- > 0 && !back.settled();) {
      const step& s = d.steps[i];
      if (s.fill) {
        back.fill(s.x1, s.y1, s.x2, s.y2, s.colour);
        continue;
      }
      rects.clear();
      for (size_t k = 0; k < s.blits.size(); k += 6) {
        blit_rect r;
        if (blit_clip_sized(d.w, d.h, s.blits[k], s.blits[k + 1], s.blits[k + 2], s.blits[k + 3], &d.tex,
                            s.blits[k + 4], s.blits[k + 5], &r))
          rects.push_back(r);
      }
      back.blits(rects.data(), static_cast<int32_t>(rects.size()));
    }
    if (under) back.finish(*under);
    else back.finish();
  }
  return f;
}

void check_same(const drawing& d, const char* what, const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
  ASSERT_EQ(got.size(), want.size()) << what << " " << d.w << "x" << d.h << " opacity " << int(d.opacity);
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << what << " " << d.w << "x" << d.h << " opacity " << int(d.opacity) << " pixel "
                               << i % size_t(d.w) << "," << i / size_t(d.w);
}

void expect_same(const drawing& d, const char* what, int32_t bands = 1) { check_same(d, what, forwards(d), backwards(d, bands)); }

TEST_F(BlitBackfill, RandomDrawingsMatchForwardDrawing) {
  std::mt19937 rng(80);
  // Up to rows of more than 64 words of pixels (4161 wide).
  const int32_t sizes[][2] = {{1, 1},  {1, 7},   {7, 1},  {3, 5},    {17, 9},  {31, 33},
                              {63, 4}, {64, 3},  {65, 11}, {67, 29}, {4099, 3}, {4161, 2}};
  for (const auto& sz : sizes)
    for (int rep = 0; rep < 40; ++rep) {
      const drawing d = random_drawing(rng, sz[0], sz[1], 1 + static_cast<int32_t>(rng() % 30),
                                       1 + static_cast<int32_t>(rng() % uint32_t(sz[0] + 8)),
                                       1 + static_cast<int32_t>(rng() % uint32_t(sz[1] + 8)));
      expect_same(d, "small", 1 + rep % 4);
    }
  const drawing d = random_drawing(rng, 1280, 720, 400, 1280, 720);
  expect_same(d, "frame", 8);
}

// A cleared frame left uncleared: the pixels no fill settles are written from the clear
// colour through their blits, whatever the frame held.
TEST_F(BlitBackfill, UnclearedFrameMatchesClearedForwardDrawing) {
  std::mt19937 rng(31);
  const int32_t sizes[][2] = {{1, 1}, {7, 3}, {17, 9}, {65, 11}, {67, 29}, {1280, 720}};
  for (const auto& sz : sizes)
    for (int rep = 0; rep < (sz[0] > 100 ? 1 : 30); ++rep) {
      drawing d = random_drawing(rng, sz[0], sz[1], sz[0] > 100 ? 300 : 1 + static_cast<int32_t>(rng() % 30),
                                 std::min(sz[0], 1 + static_cast<int32_t>(rng() % uint32_t(sz[0] + 8))),
                                 1 + static_cast<int32_t>(rng() % uint32_t(sz[1] + 8)));
      // Every fourth drawing at an opacity whose blits change nothing: the clear colour is
      // written all the same.
      if (rep % 4 == 3) d.opacity = 1;
      const uint32_t under = rng() & (rep % 2 ? 0xFFFFFFu : 0xFFFFFFFFu);
      std::fill(d.start.begin(), d.start.end(), under);
      const std::vector<uint32_t> want = forwards(d), got = backwards(d, 1 + rep % 3, &under);
      check_same(d, "uncleared", want, got);
    }
}

// Every opacity on one drawing, with a table off its formula as well as on it.
TEST_F(BlitBackfill, EveryOpacityAndTables) {
  std::mt19937 rng(7);
  drawing d = random_drawing(rng, 37, 23, 60, 40, 30);
  for (int table = 0; table < 2; ++table) {
    if (table == 1)
      for (int k = 0; k < 256; ++k)
        for (int v = 0; v < 256; ++v) coltab[k * 256 + v] = static_cast<uint8_t>((v * k + 97) / 131);
    for (int o = 0; o < 256; ++o) {
      d.opacity = static_cast<uint8_t>(o);
      const std::vector<uint32_t> got = backwards(d, 1);
      // The table's own formula always settles; an odd table may not (then drawn forwards).
      if (table == 0) { ASSERT_FALSE(got.empty()) << o; }
      if (got.empty()) continue;
      expect_same(d, table ? "odd table" : "table");
    }
  }
}

// Hundreds of blits over the same pixels at a level whose blend settles slowly: the count is
// kept up to where the blend stops changing.
TEST_F(BlitBackfill, DeepStacksOfBlits) {
  for (int o : {3, 5, 9, 64, 255}) {
    drawing d{19, 13, std::vector<uint32_t>(19 * 13), std::vector<uint32_t>(8 * 8, 0x00000000u), {}, 0, {}};
    for (size_t i = 0; i < d.start.size(); ++i) d.start[i] = 0x12FFFFFFu - static_cast<uint32_t>(i) * 0x010305u;
    d.tex.kind = 2;
    d.tex.width = d.tex.height = 8;
    d.tex.pixels = reinterpret_cast<uint8_t*>(d.texels.data());
    d.opacity = static_cast<uint8_t>(o);
    for (int k = 0; k < 300; ++k) {
      step s{};
      s.blits = {k % 13, k % 7, 8, 8, 0, 0, 2, 3, 5, 5, 0, 0};
      d.steps.push_back(s);
      if (k == 150) d.steps.push_back({true, 4, 4, 9, 6, 0x808080u, {}});
    }
    expect_same(d, "stack", 3);
  }
}

// A blend that never settles (the table's rows cycle the values) is refused.
TEST_F(BlitBackfill, CyclingBlendIsRefused) {
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v) coltab[k * 256 + v] = k == 127 ? static_cast<uint8_t>(v + 1) : 0;
  std::vector<uint32_t> f(4 * 4, 0);
  blit_backfill back;
  EXPECT_FALSE(back.begin(f.data(), 4, 4, 0xFFFFFF, 0));
  EXPECT_TRUE(back.begin(f.data(), 4, 4, 0xFFFFFF, 127));
}
}  // namespace
