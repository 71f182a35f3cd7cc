// The blur family: fixed kernels, median, luma blur: exact pixels on small frames, fast forms
// against their references on random frames, the median against a brute-force median, and the
// five effects through the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "mixer/kernels/mix_sharpen.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_run.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/blur_fixed.h"
#include "posteffects/kernels/luma_blur.h"
#include "posteffects/kernels/median.h"
#include "gfx/pe_kernels.h"
#include "tests/test_support.h"

namespace {
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  screen_guard(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

// Stage 0's work frame pointed at a test buffer for a scope.
struct work_guard {
  uint32_t* keep = pe_work_frame(0);
  explicit work_guard(uint32_t* f) { pe_work_frame(0) = f; }
  ~work_guard() { pe_work_frame(0) = keep; }
};

std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) p = rng();
  return f;
}

struct frame_size {
  int32_t w, h;
};
constexpr frame_size big_sizes[] = {{1280, 720}, {1366, 768}};

uint32_t px(const std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[static_cast<size_t>(y) * screen_width + x]; }

TEST(PeBlur, TypeOneOnOneWhitePixel) {
  screen_guard g(7, 7);
  std::vector<uint32_t> a(49, 0), work(49, 0x55555555u);
  a[3 * 7 + 3] = 0xFFFFFFFFu;
  uint32_t* frame = a.data();
  work_guard wg(work.data());
  pe_blur_kernel(&frame, 0, 1);
  ASSERT_EQ(frame, work.data());
  const auto& f = work;
  EXPECT_EQ(px(f, 3, 3), 0u);
  for (const auto& [x, y] : {std::pair{2, 3}, std::pair{4, 3}, std::pair{3, 2}, std::pair{3, 4}})
    EXPECT_EQ(px(f, x, y), 0x3F3F3F3Fu) << x << "," << y;
  EXPECT_EQ(px(f, 2, 2), 0u);
  EXPECT_EQ(px(f, 1, 3), 0u);
  // The border mirrors the inner pixels next to it.
  for (int32_t y = 0; y < 7; ++y) {
    EXPECT_EQ(px(f, 0, y), px(f, 1, y));
    EXPECT_EQ(px(f, 6, y), px(f, 5, y));
  }
  for (int32_t x = 0; x < 7; ++x) {
    EXPECT_EQ(px(f, x, 0), px(f, x, 1));
    EXPECT_EQ(px(f, x, 6), px(f, x, 5));
  }
}

TEST(PeBlur, EveryTypeAveragesItsSamplesAndMirrorsItsBorder) {
  // A flat grey stays grey under every type; a frame of random pixels gives the reference's
  // bytes inside and mirrored rows and columns outside.
  for (int32_t type = 1; type <= 6; ++type) {
    screen_guard g(23, 17);
    const int32_t n = pe_blur_border(type);
    constexpr int32_t borders[] = {0, 1, 1, 2, 2, 3, 4};
    ASSERT_EQ(n, borders[type]);
    std::vector<uint32_t> flat(23 * 17, 0x80402010u), work(23 * 17, 0);
    {
      uint32_t* frame = flat.data();
      work_guard wg(work.data());
      pe_blur_kernel(&frame, 0, type);
      for (uint32_t p : work) ASSERT_EQ(p, 0x80402010u) << "type " << type;
    }
    const auto in = random_frame(23 * 17, static_cast<uint32_t>(type));
    auto a = in;
    std::vector<uint32_t> ref(23 * 17, 0), got(23 * 17, 0);
    pe_blur_pass_ref(in.data(), ref.data(), type);
    uint32_t* frame = a.data();
    work_guard wg(got.data());
    pe_blur_kernel(&frame, 0, type);
    for (int32_t y = n; y < 17 - n; ++y)
      for (int32_t x = n; x < 23 - n; ++x) ASSERT_EQ(px(got, x, y), px(ref, x, y)) << type;
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t k = 0; k < n; ++k) {
        ASSERT_EQ(px(got, k, y), px(got, 2 * n - 1 - k, y)) << type;
        ASSERT_EQ(px(got, 22 - k, y), px(got, 23 - 2 * n + k, y)) << type;
      }
    for (int32_t x = n; x < 23 - n; ++x)
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(px(got, x, i), px(got, x, 2 * n - 1 - i)) << type;
        ASSERT_EQ(px(got, x, 16 - i), px(got, x, 17 - 2 * n + i)) << type;
      }
  }
}

TEST(PeBlur, StrongerTypesSpreadFurther) {
  // A white pixel in black: the number of pixels it reaches grows with the type.
  screen_guard g(21, 21);
  int32_t last = 0;
  for (int32_t type = 1; type <= 6; ++type) {
    std::vector<uint32_t> a(21 * 21, 0), work(21 * 21, 0);
    a[10 * 21 + 10] = 0x00FFFFFFu;
    pe_blur_pass(a.data(), work.data(), type);
    const auto reached = static_cast<int32_t>(std::count_if(work.begin(), work.end(), [](uint32_t p) { return p != 0; }));
    EXPECT_GE(reached, last) << type;
    last = reached;
  }
  EXPECT_GT(last, 8);
}

TEST(PeBlur, FastEqualsReference) {
  for (const frame_size s : big_sizes) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto in = random_frame(n, static_cast<uint32_t>(s.w));
    for (int32_t type = 1; type <= 6; ++type) {
      std::vector<uint32_t> a(n, 9), b(n, 9);
      pe_blur_pass(in.data(), a.data(), type);
      pe_blur_pass_ref(in.data(), b.data(), type);
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " type " << type;
    }
  }
}

// The horizontal box pass, eight rows at a time, against the plain form and the dividing one:
// heights that leave a short last block, widths that leave a short last group, every size up
// to 255 on a frame mixing random and saturated rows, and the fourth byte of dst kept.
struct box_lanes_guard {
  bool keep = pe_box_lanes_allowed;
  explicit box_lanes_guard(bool on) { pe_box_lanes_allowed = on; }
  ~box_lanes_guard() { pe_box_lanes_allowed = keep; }
};

TEST(PeBlur, BoxRowsEightAtATimeEqualThePlainPass) {
  constexpr frame_size sizes[] = {{300, 13}, {263, 9}, {1280, 720}};
  for (const frame_size s : sizes) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    auto in = random_frame(n, static_cast<uint32_t>(s.w + s.h));
    for (int32_t y = 0; y < s.h; y += 3)
      for (int32_t x = 0; x < s.w; ++x) in[static_cast<size_t>(y) * s.w + x] |= 0x00FFFFFFu;
    const auto start = random_frame(n, 77);
    for (int32_t size = 1; size <= 255; size += s.w > 1000 ? 127 : 1) {
      if (size >= s.w) break;
      auto lanes = start, plain = start, ref = start;
      {
        box_lanes_guard lg(true);
        pe_box_pass_hor(lanes.data(), in.data(), size);
      }
      {
        box_lanes_guard lg(false);
        pe_box_pass_hor(plain.data(), in.data(), size);
      }
      pe_box_pass_hor_ref(ref.data(), in.data(), size);
      ASSERT_EQ(lanes, ref) << s.w << "x" << s.h << " size " << size;
      ASSERT_EQ(plain, ref) << s.w << "x" << s.h << " size " << size;
    }
  }
}

TEST(PeBlur, TooSmallFramesAreLeftAlone) {
  screen_guard g(8, 2);
  std::vector<uint32_t> a(16, 0x11223344u), work(16, 0);
  uint32_t* frame = a.data();
  work_guard wg(work.data());
  pe_blur_kernel(&frame, 0, 1);  // no inner row
  EXPECT_EQ(frame, a.data());
  EXPECT_EQ(work, std::vector<uint32_t>(16, 0));
}

// The box blur worked out pixel by pixel: the mean of each window the pass covers (its fourth
// byte what the work frame held), then the mirrors as one rule per pixel, reads that would
// fall outside the covered run taking its nearest end. along: 0 columns, 1 rows.
std::vector<uint32_t> brute_box(const std::vector<uint32_t>& in, const std::vector<uint32_t>& work, int32_t size,
                                int32_t along) {
  const int32_t w = screen_width, h = screen_height, len = along == 0 ? w : h;
  const int32_t n = size / 2, last = len - size + n - 1;
  auto at = [&](int32_t i, int32_t j) { return static_cast<size_t>(along == 0 ? j * w + i : i * w + j); };
  std::vector<uint32_t> out(in.size());
  for (int32_t j = 0; j < (along == 0 ? h : w); ++j) {
    std::vector<uint32_t> line(len);
    for (int32_t i = n; i <= last; ++i) {
      uint32_t p = work[at(i, j)] & 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        int32_t sum = 0;
        for (int32_t k = i - n; k < i - n + size; ++k) sum += static_cast<int32_t>((in[at(k, j)] >> (8 * c)) & 255);
        p |= static_cast<uint32_t>(sum / size) << (8 * c);
      }
      line[i] = p;
    }
    // Columns reflect about the edges of the covered run; rows as the top and bottom mirrors
    // say (about row n for odd sizes at the top, about the last covered row at the bottom).
    auto near = [&](int32_t i) { return i >= n ? line[i] : line[std::min((along == 0 ? 2 * n - 1 : size - 1) - i, last)]; };
    for (int32_t i = 0; i < len; ++i) {
      const int32_t from = along == 0 ? 2 * len - 2 * n - 3 - i : 2 * len - size - 2 - i;  // the far mirror's source
      out[at(i, j)] = i < n ? near(i) : i >= len - n - 1 && from != i ? near(std::max(from, 0)) : line[i];
    }
  }
  return out;
}

TEST(PeBlur, BoxBlurOfAnyWindowLeavesNoOldPixel) {
  // Narrow frames, where the window covers most of a row or column: every pixel comes from the
  // input, none from what the work frame held. 17 x 20 with 16 has one covered column.
  struct box_case {
    int32_t w, h, size;
  };
  std::vector<box_case> cases = {{17, 20, 16}, {35, 36, 34}, {35, 36, 2}};
  for (int32_t size = 3; size <= 33; size += 2) cases.push_back({35, 36, size});
  for (const box_case& c : cases) {
    screen_guard g(c.w, c.h);
    const size_t n = static_cast<size_t>(c.w) * c.h;
    const auto in = random_frame(n, static_cast<uint32_t>(c.size));
    const auto old = random_frame(n, static_cast<uint32_t>(c.size + 1000));
    for (int32_t type = 0; type < 3; ++type) {
      auto a = in, work = old;
      uint32_t* frame = a.data();
      work_guard wg(work.data());
      if (type == 0) pe_box_blur_hor(&frame, c.size, 0);
      if (type == 1) pe_box_blur_ver(&frame, c.size, 0);
      if (type == 2) pe_box_blur_2d(&frame, c.size, 0);
      const std::vector<uint32_t> got(frame, frame + n);
      std::vector<uint32_t> want = type == 1 ? brute_box(in, old, c.size, 1) : brute_box(in, old, c.size, 0);
      if (type == 2) want = brute_box(want, in, c.size, 1);
      ASSERT_EQ(got, want) << c.w << "x" << c.h << " size " << c.size << " type " << type;
    }
  }
}

// --- median ---

// The median of every window, by counting each byte value (the middle one of 2L + 1 in order),
// per byte; rows (type 0) or columns (type 1). Counting, not sorting: this runs unoptimised.
uint32_t brute_median(const std::vector<uint32_t>& f, int32_t x, int32_t y, int32_t L, int32_t type) {
  int32_t count[4][256] = {};
  for (int32_t i = -L; i <= L; ++i) {
    const uint32_t p = type == 0 ? px(f, x + i, y) : px(f, x, y + i);
    for (int c = 0; c < 4; ++c) ++count[c][(p >> (8 * c)) & 255];
  }
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    int32_t v = 0, seen = count[c][0];
    while (seen <= L) seen += count[c][++v];
    out |= static_cast<uint32_t>(v) << (8 * c);
  }
  return out;
}

TEST(PeMedian, OnePixelLineGoesOnlyAcrossIt) {
  // A three-pixel vertical line and a three-pixel horizontal line in grey: the row median
  // removes the vertical one and keeps the middle of the horizontal one; the column median
  // the other way round.
  struct median_case {
    int32_t type;
    bool vertical_kept, horizontal_kept;
  };
  for (const median_case t : {median_case{0, false, true}, median_case{1, true, false}}) {
    screen_guard g(12, 12);
    std::vector<uint32_t> a(12 * 12, 0x00404040u), work(12 * 12, 0);
    for (int32_t y = 3; y <= 5; ++y) a[y * 12 + 3] = 0x00FFFFFFu;  // vertical at column 3
    for (int32_t x = 5; x <= 7; ++x) a[7 * 12 + x] = 0x000000FFu;  // horizontal on row 7
    ASSERT_TRUE(pe_median(work.data(), a.data(), 1, t.type));
    for (int32_t y = 3; y <= 5; ++y) EXPECT_EQ(px(work, 3, y) == 0x00FFFFFFu, t.vertical_kept) << t.type;
    for (int32_t x = 5; x <= 7; ++x) EXPECT_EQ(px(work, x, 7) == 0x000000FFu, t.horizontal_kept) << t.type;
    // Nothing else changes, the mirrored borders included.
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool line = (x == 3 && y >= 3 && y <= 5) || (y == 7 && x >= 5 && x <= 7);
        if (!line) { EXPECT_EQ(px(work, x, y), 0x00404040u) << x << "," << y << " type " << t.type; }
      }
  }
  // A lone speck disappears along rows and along columns.
  for (const int32_t type : {0, 1}) {
    screen_guard g(9, 9);
    std::vector<uint32_t> a(81, 0x00202020u), work(81, 0);
    a[4 * 9 + 4] = 0x00F0F0F0u;
    ASSERT_TRUE(pe_median(work.data(), a.data(), 1, type));
    EXPECT_EQ(work, std::vector<uint32_t>(81, 0x00202020u)) << type;
  }
}

TEST(PeMedian, EqualsBruteForce) {
  // Inside, every window's brute-force median; outside, the input mirrored as the box blurs
  // mirror (a window of 255 leaves a band wider than the filtered one).
  const int32_t w = 301, h = 262;
  screen_guard g(w, h);
  for (const int32_t L : {1, 7, 127}) {
    for (const int32_t type : {0, 1}) {
      for (const bool flat_fourth : {false, true}) {
        auto in = random_frame(static_cast<size_t>(w) * h, static_cast<uint32_t>(L * 4 + type * 2 + flat_fourth));
        if (flat_fourth)
          for (auto& p : in) p = (p & 0x00FFFFFFu) | 0x80000000u;
        auto a = in;
        std::vector<uint32_t> work(in.size(), 0x0BADF00Du);
        ASSERT_TRUE(pe_median(work.data(), a.data(), L, type));
        auto want = in;
        const int32_t lim = type == 0 ? w : h;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const int32_t along = type == 0 ? x : y;
            if (along >= L && along <= lim - L - 2) want[static_cast<size_t>(y) * w + x] = brute_median(in, x, y, L, type);
          }
        if (type == 0) pe_mirror_borders_h(want.data(), 2 * L + 1);
        else pe_mirror_borders_v(want.data(), 2 * L + 1);
        ASSERT_EQ(work, want) << "level " << L << " type " << type << " flat " << flat_fourth;
      }
    }
  }
}

TEST(PeMedian, FastEqualsReference) {
  for (const frame_size s : big_sizes) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto in = random_frame(n, static_cast<uint32_t>(s.h));
    for (const int32_t L : {1, 7}) {
      std::vector<uint32_t> a(n, 3), b(n, 3);
      pe_median_rows(in.data(), a.data(), s.w, s.h, s.w, L);
      pe_median_rows_ref(in.data(), b.data(), s.w, s.h, s.w, L);
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " L " << L;
    }
  }
}

// The many-lanes filter against the plain one and the sorting reference: sizes that leave a
// short last strip or block (width or height not a multiple of 8), windows from 5 to 255,
// flat runs (one count of 255) and random bytes.
struct lanes_guard {
  bool keep = pe_median_lanes_allowed;
  explicit lanes_guard(bool on) { pe_median_lanes_allowed = on; }
  ~lanes_guard() { pe_median_lanes_allowed = keep; }
};

// Into `work`, with `a` as the copy of `in` the filter gets; both are refilled each call and
// keep their storage (fresh large frames each call cost most of the test's time).
void median_into(bool lanes, const std::vector<uint32_t>& in, int32_t L, int32_t type, std::vector<uint32_t>& a,
                 std::vector<uint32_t>& work) {
  lanes_guard lg(lanes);
  a = in;
  work.assign(in.size(), 0x0BADF00Du);
  EXPECT_TRUE(pe_median(work.data(), a.data(), L, type));
}

TEST(PeMedian, LanesEqualThePlainFilter) {
  constexpr frame_size sizes[] = {{1280, 720}, {1366, 768}, {13, 9}, {37, 301}, {300, 21}};
  for (const frame_size s : sizes) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    auto in = random_frame(n, static_cast<uint32_t>(s.w * 7 + s.h));
    // A flat band of rows and of columns: windows full of one value.
    for (int32_t y = 0; y < s.h; ++y)
      for (int32_t x = 0; x < s.w; ++x)
        if (y % 97 < 40 || x % 89 < 30) in[static_cast<size_t>(y) * s.w + x] &= 0xFF00FF0Fu;
    std::vector<uint32_t> a, lanes_out, plain_out;
    for (const int32_t L : {2, 7, 12, 30, 40, 48, 49, 127})
      for (const int32_t type : {0, 1}) {
        median_into(true, in, L, type, a, lanes_out);
        median_into(false, in, L, type, a, plain_out);
        ASSERT_EQ(lanes_out, plain_out) << s.w << "x" << s.h << " L " << L << " type " << type;
      }
  }
}

TEST(PeMedian, LaneRowsEqualReference) {
  lanes_guard lg(true);
  for (const frame_size s : {frame_size{300, 21}, frame_size{64, 8}}) {
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto in = random_frame(n, static_cast<uint32_t>(s.h));
    for (const int32_t L : {2, 5, 9, 30, 31, 127}) {
      if (2 * L + 1 >= s.w) continue;
      std::vector<uint32_t> a(n, 3), b(n, 3);
      pe_median_rows(in.data(), a.data(), s.w, s.h, s.w, L);
      pe_median_rows_ref(in.data(), b.data(), s.w, s.h, s.w, L);
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " L " << L;
    }
  }
}

// Windows whose values lie far apart (two values, 0 and 255, so the median jumps the whole
// range), close together (sixteen neighbouring values) and at random, for the radii on both
// sides of where the sorted windows give way to the histograms, along rows and columns.
TEST(PeMedian, LanesEqualReferenceOnSparseAndDenseWindows) {
  lanes_guard lg(true);
  for (const frame_size s : {frame_size{301, 21}, frame_size{203, 8}}) {
    const size_t n = static_cast<size_t>(s.w) * s.h;
    auto in = random_frame(n, static_cast<uint32_t>(s.w + s.h));
    for (int kind = 0; kind < 3; ++kind) {
      auto k = in;
      for (uint32_t& p : k) {
        if (kind == 1) p = (p & 0x01010101u) * 255;
        if (kind == 2) p = (p & 0x0F0F0F0Fu) + 0x60606060u;
      }
      for (const int32_t L : {2, 16, 47, 48, 49, 54, 55, 56, 64, 65, 99}) {
        if (2 * L + 1 >= s.w) continue;
        std::vector<uint32_t> a(n, 3), b(n, 3);
        pe_median_rows(k.data(), a.data(), s.w, s.h, s.w, L);
        pe_median_rows_ref(k.data(), b.data(), s.w, s.h, s.w, L);
        ASSERT_EQ(a, b) << s.w << "x" << s.h << " L " << L << " kind " << kind;
      }
    }
  }
  // Columns: the same picture turned, through the lanes along columns against the reference
  // along the turned rows.
  constexpr int32_t w = 140, h = 203;
  screen_guard g(w, h);
  auto in = random_frame(static_cast<size_t>(w) * h, 77);
  for (size_t i = 0; i < in.size(); i += 3) in[i] = (in[i] & 0x01010101u) * 255;
  std::vector<uint32_t> turned(in.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) turned[static_cast<size_t>(x) * h + y] = in[static_cast<size_t>(y) * w + x];
  for (const int32_t L : {2, 18, 56, 64}) {
    auto a = in;
    std::vector<uint32_t> work(in.size(), 0), want(in.size(), 0);
    ASSERT_TRUE(pe_median(work.data(), a.data(), L, 1));
    pe_median_rows_ref(turned.data(), want.data(), h, w, h, L);
    for (int32_t y = L; y <= h - L - 2; ++y)
      for (int32_t x = 0; x < w; ++x)
        ASSERT_EQ(work[static_cast<size_t>(y) * w + x], want[static_cast<size_t>(x) * h + y]) << x << "," << y << " L " << L;
  }
}

TEST(PeMedian, WindowClampedToTheFrame) {
  // 10 x 6: the window may reach min(W, H) - 1 = 5 (L 2), so level 127 gives level 2.
  screen_guard g(10, 6);
  const auto in = random_frame(60, 5);
  for (const int32_t type : {0, 1}) {
    auto a = in, b = in;
    std::vector<uint32_t> w1(60, 0), w2(60, 0);
    ASSERT_TRUE(pe_median(w1.data(), a.data(), 127, type));
    ASSERT_TRUE(pe_median(w2.data(), b.data(), 2, type));
    EXPECT_EQ(w1, w2) << type;
  }
  screen_guard tiny(3, 40);
  std::vector<uint32_t> a(120, 1), w(120, 0);
  EXPECT_FALSE(pe_median(w.data(), a.data(), 1, 0));
  EXPECT_EQ(w, std::vector<uint32_t>(120, 0));
}

// --- luma blur ---

TEST(PeLumaBlur, RadiusZeroRoundsDownToEights) {
  screen_guard g(13, 5);
  const auto in = random_frame(65, 11);
  for (const int32_t direction : {0, 1}) {
    std::vector<uint32_t> a(65, 0xAB000000u);
    pe_luma_blur_pass(in.data(), a.data(), direction, 0);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(a[i], 0xAB000000u | (in[i] & 0x00F8F8F8u)) << i;
  }
  // Direction 1 on black: every radius is 0 and black stays black.
  std::vector<uint32_t> black(65, 0), out(65, 0x12345678u);
  pe_luma_blur_pass(black.data(), out.data(), 1, 255);
  EXPECT_EQ(out, std::vector<uint32_t>(65, 0x12000000u));
}

TEST(PeLumaBlur, SamplesOutsideFallBackToTheOwnRowAndColumn) {
  // 3 x 3, direction 1, r 255: the corner pixel (2, 2, 0) has radius 4 x 255 / 767 = 1, so up,
  // left and up-left fall back onto itself; the grey pixels have radius 63 and see only
  // themselves.
  screen_guard g(3, 3);
  std::vector<uint32_t> in(9, 0x00404040u), out(9, 0xEE000000u);
  in[0] = 0x00000202u;
  pe_luma_blur_pass(in.data(), out.data(), 1, 255);
  // Itself three times (2 / 8 = 0) and five grey samples of 64 / 8 = 8.
  EXPECT_EQ(out[0], 0xEE000000u | 0x00282828u);
  EXPECT_EQ(out[4], 0xEE404040u);
  // Direction 0 on the same frame, r 255: the dark corner blurs by 254 and falls back to itself.
  pe_luma_blur_pass(in.data(), out.data(), 0, 255);
  EXPECT_EQ(out[0], 0xEE000000u);
}

TEST(PeLumaBlur, FastEqualsReference) {
  for (const frame_size s : big_sizes) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto in = random_frame(n, static_cast<uint32_t>(s.w + 1));
    for (const int32_t direction : {0, 1})
      for (const int32_t r : {255, 37}) {
        std::vector<uint32_t> a(n, 0x5A5A5A5Au), b(n, 0x5A5A5A5Au);
        pe_luma_blur_pass(in.data(), a.data(), direction, r);
        pe_luma_blur_pass_ref(in.data(), b.data(), direction, r);
        ASSERT_EQ(a, b) << s.w << "x" << s.h << " luma " << direction << " " << r;
        pe_luma_blur_rgb_pass(in.data(), a.data(), direction, r);
        pe_luma_blur_rgb_pass_ref(in.data(), b.data(), direction, r);
        ASSERT_EQ(a, b) << s.w << "x" << s.h << " rgb " << direction << " " << r;
      }
  }
}

// Both paths of the fast passes (eight lanes with gathers, one pixel at a time) against the
// plain forms: widths that leave a short last group, frames of one row or column, hard
// black/white stripes that drive the radius to its largest value and reach every frame edge.
TEST(PeLumaBlur, LanePathAndPlainPathEqualReferences) {
  struct lanes_guard {
    bool keep = pe_luma_blur_lanes_allowed, keep_wide = pe_luma_blur_wide_allowed,
         keep_lines = pe_luma_blur_lines_allowed;
    ~lanes_guard() {
      pe_luma_blur_lanes_allowed = keep;
      pe_luma_blur_wide_allowed = keep_wide;
      pe_luma_blur_lines_allowed = keep_lines;
    }
  } keep;
  for (const frame_size s : {frame_size{67, 41}, frame_size{19, 11}, frame_size{9, 1}, frame_size{1, 13},
                             frame_size{1289, 37}, frame_size{150, 130}, frame_size{129, 300}, frame_size{600, 5}}) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    auto in = random_frame(n, static_cast<uint32_t>(s.w * 31 + s.h));
    for (size_t i = 0; i < n; ++i)
      if ((i / s.w) % 5 == 1 || (i % s.w) % 7 == 3) in[i] = (i % 2 ? 0x00FFFFFFu : 0u) | (in[i] & 0xFF000000u);
    for (const int32_t direction : {0, 1})
      for (const int32_t r : {1, 2, 37, 64, 128, 254, 255}) {
        std::vector<uint32_t> want(n, 0x5A5A5A5Au), want_rgb(n, 0x5A5A5A5Au);
        pe_luma_blur_pass_ref(in.data(), want.data(), direction, r);
        pe_luma_blur_rgb_pass_ref(in.data(), want_rgb.data(), direction, r);
        // Turned lines, sixteen lanes with row windows, eight lanes, one pixel at a time.
        for (const int path : {3, 2, 1, 0}) {
          const bool lanes = path > 0;
          pe_luma_blur_lanes_allowed = lanes;
          pe_luma_blur_wide_allowed = path >= 2;
          pe_luma_blur_lines_allowed = path == 3;
          std::vector<uint32_t> got(n, 0x5A5A5A5Au);
          pe_luma_blur_pass(in.data(), got.data(), direction, r);
          ASSERT_EQ(want, got) << s.w << "x" << s.h << " luma " << direction << " " << r << " lanes " << lanes;
          got.assign(n, 0x5A5A5A5Au);
          pe_luma_blur_rgb_pass(in.data(), got.data(), direction, r);
          ASSERT_EQ(want_rgb, got) << s.w << "x" << s.h << " rgb " << direction << " " << r << " path " << path;
        }
      }
  }
}

// Mostly black frames: the pass skips what lies beyond every coloured pixel's reach and reads
// stretches of one radius without gathers. Patches of colour at the edges and in the middle,
// flat grey patches (one radius, not d[0]), colour in the fourth byte only (black to the pass)
// and the faintest colour, against the plain form on both paths.
TEST(PeLumaBlur, SparseFramesEqualReference) {
  struct lanes_guard {
    bool keep = pe_luma_blur_lanes_allowed;
    ~lanes_guard() { pe_luma_blur_lanes_allowed = keep; }
  } keep;
  struct patch {
    int32_t x, y, w, h;  // in percent of the frame (w, h at least one pixel)
    uint32_t colour;     // 0: random
  };
  const struct {
    const char* name;
    std::vector<patch> patches;
  } scenes[] = {
      {"black", {}},
      {"alpha only", {{0, 0, 100, 100, 0xFF000000u}}},
      {"faint middle", {{50, 50, 1, 1, 0x00000001u}}},
      {"top-left corner", {{0, 0, 3, 3, 0}}},
      {"bottom-right corner", {{99, 99, 1, 1, 0x00FFFFFFu}}},
      {"left and right edges", {{0, 30, 1, 20, 0}, {99, 60, 1, 30, 0}}},
      {"grey blocks", {{10, 10, 30, 20, 0x00404040u}, {60, 50, 25, 40, 0x00808080u}}},
      {"middle patch", {{40, 35, 20, 30, 0}}},
  };
  const frame_size sizes[] = {{1280, 720}, {67, 41}, {9, 1}, {1, 13}, {150, 130}, {301, 7}};
  for (const frame_size s : sizes) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto noise = random_frame(n, static_cast<uint32_t>(s.w * 7 + s.h));
    for (const auto& sc : scenes) {
      std::vector<uint32_t> in(n, 0);
      for (size_t i = 0; i < n; ++i) in[i] = noise[i] & 0xFF000000u;
      for (const patch& p : sc.patches) {
        const int32_t x0 = p.x * s.w / 100, y0 = p.y * s.h / 100;
        const int32_t x1 = std::min(s.w, x0 + std::max(1, p.w * s.w / 100));
        const int32_t y1 = std::min(s.h, y0 + std::max(1, p.h * s.h / 100));
        for (int32_t y = y0; y < y1; ++y)
          for (int32_t x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(y) * s.w + x;
            in[i] = p.colour ? p.colour | (in[i] & 0xFF000000u) : noise[i];
          }
      }
      for (const int32_t direction : {0, 1})
        for (const int32_t r : {1, 37, 96, 255}) {
          if (s.w == 1280 && r != 96) continue;
          std::vector<uint32_t> want(n, 0x5A5A5A5Au);
          pe_luma_blur_pass_ref(in.data(), want.data(), direction, r);
          for (const bool lanes : {true, false}) {
            pe_luma_blur_lanes_allowed = lanes;
            std::vector<uint32_t> got(n, 0x5A5A5A5Au);
            pe_luma_blur_pass(in.data(), got.data(), direction, r);
            ASSERT_EQ(want, got) << s.w << "x" << s.h << " " << sc.name << " direction " << direction << " r " << r
                                 << " lanes " << lanes;
          }
        }
    }
  }
}

TEST(PeLumaBlur, RgbUsesEachChannelsOwnRadius) {
  // 5 x 1, direction 1, r 2: the middle pixel's B 255 has radius 2 and reaches columns 0 and 4
  // (up and down fall back onto its own row); its G 0x40 has radius 0.
  screen_guard g(5, 1);
  std::vector<uint32_t> in = {0x00000008u, 0x00000010u, 0x000040FFu, 0x00000018u, 0x00000020u};
  std::vector<uint32_t> out(5, 0);
  pe_luma_blur_rgb_pass(in.data(), out.data(), 1, 2);
  // Left three times (8 / 8), right three times (32 / 8), itself twice (255 / 8).
  EXPECT_EQ(out[2] & 255, 3u * 1 + 3u * 4 + 2u * 31);
  EXPECT_EQ((out[2] >> 8) & 255, 0x40u);
  EXPECT_EQ((out[2] >> 16) & 255, 0u);
}

// --- the effects ---

class PeBlurEffects : public ::testing::Test {
 protected:
  void SetUp() override { pe_settings_defaults(&block_); }
  pe_settings block_{};
};

TEST_F(PeBlurEffects, ActivePredicates) {
  auto& b = block_;
  EXPECT_FALSE(pe_gausian_active(&b));
  b.gausian = 1;
  EXPECT_TRUE(pe_gausian_active(&b));  // default size 32
  b.gausian_size = 0;
  EXPECT_FALSE(pe_gausian_active(&b));
  b.gausian_size_gen = 3;
  EXPECT_TRUE(pe_gausian_active(&b));
  b.luma_blur = 1;
  EXPECT_FALSE(pe_luma_blur_active(&b));
  b.luma_blur_size = 1;
  EXPECT_TRUE(pe_luma_blur_active(&b));
  EXPECT_FALSE(pe_median_active(&b));
  b.median = 1;
  EXPECT_TRUE(pe_median_active(&b));  // level 0 is active and does nothing
  EXPECT_FALSE(pe_sharpen_active(&b));
  b.sharpen = 1;
  EXPECT_TRUE(pe_sharpen_active(&b));
  EXPECT_FALSE(pe_blur_active(&b));
  b.blur = 1;
  EXPECT_TRUE(pe_blur_active(&b));
}

TEST_F(PeBlurEffects, GausianSizeClampedToTheFrame) {
  // 40 x 30: size 200 becomes 29, which the passes can hold.
  screen_guard g(40, 30);
  const auto in = random_frame(40 * 30, 8);
  for (const uint8_t type : {0, 1, 2}) {
    auto a = in, b = in;
    std::vector<uint32_t> w1(in.size(), 0), w2(in.size(), 0);
    uint32_t* fa = a.data();
    {
      work_guard wg(w1.data());
      block_.gausian = 1;
      block_.gausian_size = 200;
      block_.gausian_type = type;
      source_ctx c{};
      c.params = &block_;
      c.frame = &fa;
      pe_gausian_process(&c);
    }
    uint32_t* fb = b.data();
    work_guard wg(w2.data());
    if (type == 0) pe_box_blur_hor(&fb, 29, 0);
    else if (type == 1) pe_box_blur_ver(&fb, 29, 0);
    else pe_box_blur_2d(&fb, 29, 0);
    std::vector<uint32_t> ra(fa, fa + in.size()), rb(fb, fb + in.size());
    EXPECT_EQ(ra, rb) << static_cast<int>(type);
    EXPECT_NE(ra, in) << static_cast<int>(type);
  }
}

TEST_F(PeBlurEffects, ZeroLevelsDoNothing) {
  screen_guard g(16, 12);
  const auto in = random_frame(16 * 12, 4);
  auto a = in;
  std::vector<uint32_t> work(in.size(), 0);
  uint32_t* f = a.data();
  work_guard wg(work.data());
  source_ctx c{};
  c.params = &block_;
  c.frame = &f;
  block_.median = 1;
  block_.median_level = 0;
  pe_median_process(&c);
  block_.luma_blur = 1;
  block_.luma_blur_size = 0;
  pe_luma_blur_process(&c);
  block_.gausian = 1;
  block_.gausian_size = 0;
  pe_gausian_process(&c);
  EXPECT_EQ(f, a.data());
  EXPECT_EQ(a, in);
}

// Each effect through the chain, 10 frames at two sizes, against the kernels' references
// (B, G, R: the TGA keeps no fourth byte).
TEST_F(PeBlurEffects, ThroughTheChain) {
  struct chain_case {
    std::vector<const char*> lines;
    int32_t kind;  // 0 blur 5, 1 gausian 2d 9, 2 median ver 3, 3 sharpen, 4 luma dark 200, 5 rgb light 90
  };
  const chain_case cases[] = {
      {{"blur,on", "blur_size,5"}, 0},
      {{"gausian,on", "gausian_size,9", "gausian_type,2"}, 1},
      {{"median,on", "median_type,ver", "median_level,3"}, 2},
      {{"sharpen"}, 3},
      {{"luma_blur,on", "luma_blur_type,light_luma", "luma_blur_size,200"}, 4},
      {{"luma_blur,on", "luma_blur_type,dark_rgb", "luma_blur_size,90"}, 5},
  };
  testsup::ScratchDir dir;
  for (const frame_size s : {frame_size{1366, 768}, frame_size{480, 640}}) {
    const auto in = [&] {
      auto f = random_frame(static_cast<size_t>(s.w) * s.h, static_cast<uint32_t>(s.w));
      // Smooth areas beside the noise, so the luma radii spread.
      for (int32_t y = 0; y < s.h / 2; ++y)
        for (int32_t x = 0; x < s.w; ++x)
          f[static_cast<size_t>(y) * s.w + x] = static_cast<uint32_t>((x * 255 / s.w) << 16 | (y & 255) << 8 | 40);
      return f;
    }();
    const std::string pic = dir.path() + "/in.tga", out = dir.path() + "/out.tga";
    ASSERT_EQ(tga_save(pic.c_str(), reinterpret_cast<const uint8_t*>(in.data()), s.w, s.h, 2, false), 0);
    image loaded{};
    ASSERT_EQ(img_load(pic.c_str(), &loaded, -1, -1), 0);
    const auto* lp = reinterpret_cast<const uint32_t*>(loaded.pixels);
    const std::vector<uint32_t> src(lp, lp + static_cast<size_t>(s.w) * s.h);
    img_free(&loaded);
    for (const chain_case& t : cases) {
      ASSERT_EQ(pe_run(pic.c_str(), t.lines.data(), static_cast<int32_t>(t.lines.size()), 10, out.c_str()), 0);
      image got{};
      ASSERT_EQ(img_load(out.c_str(), &got, -1, -1), 0);
      screen_guard g(s.w, s.h);
      const size_t n = src.size();
      std::vector<uint32_t> want(src), w1(n, 0), w2(n, 0);
      if (t.kind == 0) {
        pe_blur_pass_ref(src.data(), w1.data(), 5);
        pe_mirror_border(w1.data(), 3);
        want = w1;
      } else if (t.kind == 1) {
        pe_box_pass_hor_ref(w1.data(), src.data(), 9);
        pe_mirror_borders_h(w1.data(), 9);
        pe_box_pass_ver_ref(w2.data(), w1.data(), 9);
        pe_mirror_borders_v(w2.data(), 9);
        want = w2;
      } else if (t.kind == 2) {
        // Columns as rows through the plain row filter (checked against brute force above).
        for (int32_t y = 0; y < s.h; ++y)
          for (int32_t x = 0; x < s.w; ++x) w1[static_cast<size_t>(x) * s.h + y] = src[static_cast<size_t>(y) * s.w + x];
        pe_median_rows_ref(w1.data(), w2.data(), s.h, s.w, s.h, 3);
        for (int32_t y = 3; y <= s.h - 5; ++y)
          for (int32_t x = 0; x < s.w; ++x) want[static_cast<size_t>(y) * s.w + x] = w2[static_cast<size_t>(x) * s.h + y];
        pe_mirror_borders_v(want.data(), 7);
      } else if (t.kind == 3) {
        mix_sharpen_ref(w1.data(), src.data());
        want = w1;
      } else {
        if (t.kind == 4) pe_luma_blur_pass_ref(src.data(), w1.data(), 0, 200);
        else pe_luma_blur_rgb_pass_ref(src.data(), w1.data(), 1, 90);
        want = w1;
      }
      const auto* gp = reinterpret_cast<const uint32_t*>(got.pixels);
      size_t bad = 0, first = 0;
      for (size_t i = 0; i < n; ++i)
        if (((gp[i] ^ want[i]) & 0x00FFFFFFu) != 0 && bad++ == 0) first = i;
      img_free(&got);
      EXPECT_EQ(bad, 0u) << t.lines[0] << " at " << s.w << "x" << s.h << " first pixel " << first;
      EXPECT_NE(want, src) << t.lines[0];
    }
  }
}
}  // namespace
