// genetron's row of blocks walked with few divisions against the walk that takes a remainder at
// every wrap: the same blocks in the same order, at 1280 x 720 and small odd sizes, with rows
// that start far outside the frame and steps of every sign.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "sources/pictures/genetron_blocks.h"

namespace {
using block = std::array<int32_t, 5>;

template <class Walk>
std::vector<block> blocks_of(const genetron_blocks& g, int64_t x0, int64_t y0, int64_t o, Walk walk) {
  std::vector<block> out;
  walk(g, x0, y0, o, [&](int32_t bx, int32_t by, int32_t s, int32_t sx, int32_t sy) {
    out.push_back({bx, by, s, sx, sy});
  });
  return out;
}

struct walk_case {
  int32_t w, h;
  int32_t row_len, row_wid, cross2_x, cross2_y, cross3_x, cross3_y;
};

TEST(GenetronBlocks, FewDivisionsWalkTheSameBlocks) {
  const walk_case cases[] = {
      {1280, 720, 256, 64, 0, 0, 512, 0},      {1280, 720, 256, 64, -512, 512, -512, 512},
      {1280, 720, 200, 40, 100, -300, 300, 77}, {1280, 720, 256, 64, 512, -512, 511, -511},
      {7, 5, 256, 64, 0, 0, 512, 0},           {7, 5, 256, 64, -512, 512, -512, 512},
      {33, 17, 220, 24, 255, 255, -200, -40},  {67, 41, 256, 64, -100, 400, 512, 512},
      {67, 41, 3, 1, 0, 0, 0, 0},              {64, 9, 256, 64, 512, -512, -512, -512},
  };
  std::mt19937 rng(7);
  int64_t walked = 0;
  for (const walk_case& c : cases) {
    const int64_t W = c.w, H = c.h, ring = W * H * 4 - 12;
    std::vector<uint8_t> bytes(static_cast<size_t>(W * H * 4));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    // Bright rows: long rows of wide blocks.
    for (size_t i = 0; i < 64; ++i) bytes[i] = 255;
    const genetron_blocks g{bytes.data(), W, H, ring, c.row_len, c.row_wid, c.cross2_x, c.cross2_y, c.cross3_x,
                            c.cross3_y};
    const int64_t starts[][2] = {{0, 0},        {W - 1, H - 1},     {W, H},           {2 * W + 3, 3 * H + 1},
                                 {-1, -1},      {-W - 5, -2 * H},   {-7 * W, 5 * H},  {W / 2, -H / 3}};
    const int64_t offsets[] = {0, 4, ring - 4, ring - 1, ring, ring + 8, 5 * ring + 12};
    for (const auto& st : starts)
      for (const int64_t o : offsets)
        for (int k = 0; k < 3; ++k) {
          const int64_t at = k == 0 ? o : static_cast<int64_t>(rng() % static_cast<uint32_t>(ring)) * (k == 1 ? 4 : 1);
          const auto want = blocks_of(g, st[0], st[1], at, [](auto&&... a) { genetron_each_block_ref(a...); });
          const auto got = blocks_of(g, st[0], st[1], at, [](auto&&... a) { genetron_each_block(a...); });
          ASSERT_EQ(got, want) << c.w << "x" << c.h << " start " << st[0] << "," << st[1] << " offset " << at;
          walked += static_cast<int64_t>(want.size());
        }
  }
  // The table reaches blocks, not only empty rows.
  EXPECT_GT(walked, 10000);
}
}  // namespace
