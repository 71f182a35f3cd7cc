/*
 * Checks colour reduction of 32-bit pixels to a palette and one index per pixel, first through the
 * whole quantiser and then through its separate steps. The whole-run tests go through one helper
 * that prepares a palette, runs the quantiser and copies the output out for comparison. The step
 * tests share one table that a histogram fills and a moments pass then prepares, in that order,
 * before boxes are measured or cut. The last test holds the fast cell kernel to its plain
 * reference on random pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "gfx/gif.h"
#include "gfx/quantise.h"
#include "gfx/quantise_kernels.h"

namespace {
// Blue lands in the lowest byte, which comes first in memory on a little-endian machine, where the
// quantiser reads these words as bytes. Arguments must lie in 0..255, or a channel spills into the
// next one. For example, bgr(13, 200, 77, 9) gives 0x090DC84D.
uint32_t bgr(int r, int g, int b, int fourth = 0) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(fourth) << 24;
}

// Holds copies, so a result outlives the palette it came from and two runs can be compared side by
// side.
struct result {
  int32_t made = 0;
  std::vector<uint8_t> idx;
  std::vector<gif_colour> pal;
};

result quantise(const std::vector<uint32_t>& px, int32_t colours) {
  gif_palette p{};
  gif_palette_alloc(&p, colours);
  // Recognisable starting values show afterwards which bytes the quantiser wrote: the 77 should
  // survive, while 1, 2 and 3 should be replaced even in entries it does not use.
  for (int32_t i = 0; i < colours; ++i) p.entries[i] = {77, 1, 2, 3};
  result r;
  r.idx.assign(px.size() + 1, 0xEE);  // one guard byte past the end
  r.made = gif_quantize(reinterpret_cast<const uint8_t*>(px.data()), int32_t(px.size()),
                        r.idx.data(), &p);
  r.pal.assign(p.entries, p.entries + colours);
  std::free(p.entries);
  return r;
}
}  // namespace

TEST(Quantise, OneColourGivesExactlyThatColour) {
  // The third colour has channels that are not multiples of 8, so it comes back exactly only if
  // the mean uses full channel values and not the 5-bit cell.
  for (uint32_t c : {bgr(0, 0, 0), bgr(255, 255, 255), bgr(13, 200, 77, 9)}) {
    const std::vector<uint32_t> px(300, c);
    const result r = quantise(px, 256);
    EXPECT_EQ(r.made, 1);
    for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(r.idx[i], 0);
    EXPECT_EQ(r.idx.back(), 0xEE);
    EXPECT_EQ(r.pal[0].red, (c >> 16) & 255);
    EXPECT_EQ(r.pal[0].green, (c >> 8) & 255);
    EXPECT_EQ(r.pal[0].blue, c & 255);
    EXPECT_EQ(r.pal[0].flag, 77);  // flag bytes are not written
    // Entries past the returned count must be cleared to black, not left at the 1, 2, 3 set
    // beforehand.
    for (int k = 1; k < 256; ++k) ASSERT_EQ(r.pal[k].red | r.pal[k].green | r.pal[k].blue, 0);
  }
}

TEST(Quantise, OneEntryGivesTheTruncatedMeanColour) {
  // Means: red (10 + 11 + 200 + 0) / 4 = 55.25, green (0 + 0 + 3 + 255) / 4 = 64.5,
  // blue (7 + 7 + 7 + 8) / 4 = 7.25.
  const std::vector<uint32_t> px = {bgr(10, 0, 7), bgr(11, 0, 7), bgr(200, 3, 7), bgr(0, 255, 8)};
  const result r = quantise(px, 1);
  EXPECT_EQ(r.made, 1);
  EXPECT_EQ(r.pal[0].red, 55);
  // The half is what tells truncation from rounding up: 64.5 must give 64, not 65.
  EXPECT_EQ(r.pal[0].green, 64);
  EXPECT_EQ(r.pal[0].blue, 7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.idx[i], 0);
}

TEST(Quantise, FourthByteIsIgnored) {
  std::mt19937 rng(3);
  std::vector<uint32_t> a(5000), b;
  for (auto& v : a) v = rng() & 0x00FFFFFFu;
  b = a;
  // The low 24 bits stay equal to those in the first vector, so any difference in the results
  // could only come from the fourth byte.
  for (auto& v : b) v |= rng() & 0xFF000000u;
  const result ra = quantise(a, 256), rb = quantise(b, 256);
  EXPECT_EQ(ra.made, rb.made);
  EXPECT_EQ(ra.idx, rb.idx);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(ra.pal[k].red, rb.pal[k].red);
    EXPECT_EQ(ra.pal[k].green, rb.pal[k].green);
    EXPECT_EQ(ra.pal[k].blue, rb.pal[k].blue);
  }
}

TEST(Quantise, FewColoursComeBackExactAndCellsShareAnIndex) {
  // Four colours in four distinct cells, each appearing several times; plus a colour that
  // agrees with the first in the top 5 bits of every channel.
  const uint32_t c[4] = {bgr(8, 16, 24), bgr(200, 40, 0), bgr(0, 240, 120), bgr(128, 128, 255)};
  std::vector<uint32_t> px;
  for (int i = 0; i < 40; ++i) px.push_back(c[i % 4]);
  const result r = quantise(px, 256);
  EXPECT_EQ(r.made, 4);
  std::set<int> used;
  for (size_t i = 0; i < px.size(); ++i) {
    const gif_colour& e = r.pal[r.idx[i]];
    ASSERT_EQ(bgr(e.red, e.green, e.blue), px[i]);
    ASSERT_LT(r.idx[i], r.made);
    used.insert(r.idx[i]);
  }
  EXPECT_EQ(used.size(), 4u);

  px.push_back(bgr(15, 23, 31));
  const result s = quantise(px, 256);
  // Pixel 40 is the one just added. Shifted right by 3, both (8, 16, 24) and (15, 23, 31) give (1,
  // 2, 3), so they fall in one cell and must share an index.
  EXPECT_EQ(s.idx[0], s.idx[40]);
}

TEST(Quantise, EmptyFrameAndMoreColoursThanCells) {
  const result none = quantise({}, 256);
  EXPECT_EQ(none.made, 1);
  // With no pixels the guard byte is the whole index buffer, so nothing at all may be written
  // there.
  EXPECT_EQ(none.idx[0], 0xEE);
  EXPECT_EQ(none.pal[0].red | none.pal[0].green | none.pal[0].blue, 0);

  // 1280x720 of varied colours: 256 boxes, every index within them.
  std::vector<uint32_t> px(1280 * 720);
  std::mt19937 rng(11);
  for (auto& v : px) v = rng();
  const result r = quantise(px, 256);
  EXPECT_EQ(r.made, 256);
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(r.idx[i] < r.made, true);
}

TEST(Quantise, PaletteWithoutEntriesIsRefused) {
  gif_palette p{};
  uint32_t px = 5;
  uint8_t idx = 9;
  EXPECT_EQ(gif_quantize(reinterpret_cast<const uint8_t*>(&px), 1, &idx, &p), 0);
  EXPECT_EQ(idx, 9);
}

TEST(Quantise, BoxSumsAndTies) {
  auto t = std::make_unique<gif_quant_tables>();
  // Two pixels: red differs by a whole cell, green and blue equal: the cut goes along red
  // between them.
  const uint32_t px[2] = {bgr(0, 0, 0), bgr(8, 0, 0)};
  uint16_t cells[2];
  gif_quant_histogram(t.get(), reinterpret_cast<const uint8_t*>(px), 2, cells);
  // Each channel's top 5 bits plus 1 give a coordinate from 1 to 32, combined as red * 1089 +
  // green * 33 + blue. Red 0 gives coordinate 1 and red 8 gives 2.
  EXPECT_EQ(cells[0], 1 * 1089 + 1 * 33 + 1);
  EXPECT_EQ(cells[1], 2 * 1089 + 1 * 33 + 1);
  gif_quant_moments(t.get());
  // Lower bounds are exclusive and upper bounds inclusive, so 0 to 32 covers coordinates 1 to 32
  // on each axis; the last field is the volume, 32 * 32 * 32.
  gif_quant_box all{0, 32, 0, 32, 0, 32, 32768};
  EXPECT_EQ(gif_quant_volume(all, t->weight), 2);
  EXPECT_EQ(gif_quant_volume(all, t->red), 8);
  // Sum of squared channel values over both pixels: 0 + 8 * 8.
  EXPECT_EQ(gif_quant_volume(all, t->squared), 64.0f);
  gif_quant_box lower = all, upper{};
  ASSERT_EQ(gif_quant_cut(*t, &lower, &upper), 1);
  // The cut shrinks the box passed in and writes the other half to the second one. Black, at red
  // coordinate 1, stays in the lower box, and the upper one starts just after it.
  EXPECT_EQ(lower.r1, 1);
  EXPECT_EQ(upper.r0, 1);
  EXPECT_EQ(upper.r1, 32);
  EXPECT_EQ(lower.vol, 1 * 32 * 32);
  EXPECT_EQ(upper.vol, 31 * 32 * 32);
  EXPECT_EQ(gif_quant_variance(*t, lower), 0.0f);
  // A box that holds one cell cannot be cut.
  gif_quant_box one{0, 1, 0, 1, 0, 1, 1};
  gif_quant_box spare{};
  EXPECT_EQ(gif_quant_cut(*t, &one, &spare), 0);

  // Equal spread on red and green: red wins; on green and blue: green wins.
  const uint32_t rg[2] = {bgr(0, 0, 0), bgr(8, 8, 0)};
  gif_quant_histogram(t.get(), reinterpret_cast<const uint8_t*>(rg), 2, cells);
  gif_quant_moments(t.get());
  // The previous cut narrowed this box, so it must be set back to the full range before the next
  // one.
  lower = all;
  ASSERT_EQ(gif_quant_cut(*t, &lower, &upper), 1);
  EXPECT_EQ(lower.r1, 1);
  EXPECT_EQ(lower.g1, 32);
  const uint32_t gb[2] = {bgr(0, 0, 0), bgr(0, 8, 8)};
  gif_quant_histogram(t.get(), reinterpret_cast<const uint8_t*>(gb), 2, cells);
  gif_quant_moments(t.get());
  lower = all;
  ASSERT_EQ(gif_quant_cut(*t, &lower, &upper), 1);
  EXPECT_EQ(lower.r1, 32);
  EXPECT_EQ(lower.g1, 1);
  EXPECT_EQ(lower.b1, 32);

  std::vector<uint8_t> labels(kQuantCells, 0);
  // The exclusive lower bounds leave red 2 and 3, green 1 and blue 5: two cells, matching the
  // volume of 2.
  gif_quant_label_box({1, 3, 0, 1, 4, 5, 2}, 9, labels.data());
  int n = 0;
  for (uint8_t v : labels) n += v == 9;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(labels[2 * 1089 + 1 * 33 + 5], 9);
  EXPECT_EQ(labels[3 * 1089 + 1 * 33 + 5], 9);
}

TEST(Quantise, CellKernelMatchesReference) {
  std::mt19937 rng(7);
  // Small and odd counts leave a remainder for a kernel working in even-sized blocks; 1280 * 720 +
  // 5 does so after a long run.
  for (int32_t n : {1, 3, 17, 1366, 1366 * 768, 1280 * 720 + 5}) {
    std::vector<uint32_t> px(static_cast<size_t>(n));
    for (auto& v : px) v = rng();
    std::vector<uint16_t> a(px.size()), b(px.size());
    quant_cells_ref(reinterpret_cast<const uint8_t*>(px.data()), n, a.data());
    quant_cells_fast(reinterpret_cast<const uint8_t*>(px.data()), n, b.data());
    ASSERT_EQ(a, b) << n;
  }
}
