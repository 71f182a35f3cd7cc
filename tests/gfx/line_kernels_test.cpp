#include "gfx/line_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/gfx/kernel_rng.h"

namespace {
// A random job inside a w x h frame: end points in columns 0 .. w - 2 and rows 0 .. h - 2;
// level, upright, diagonal and free slopes; whole, thin and empty row windows.
line_aa_job random_line(uint32_t* frame, int32_t w, int32_t h, kernel_rng& r) {
  line_aa_job j{};
  j.frame = frame;
  j.width = w;
  j.x0 = r.in(0, w - 2), j.y0 = r.in(0, h - 2);
  switch (r.in(0, 4)) {
    case 0: j.x1 = r.in(0, w - 2), j.y1 = j.y0; break;
    case 1: j.x1 = j.x0, j.y1 = r.in(0, h - 2); break;
    case 2: {
      const int32_t d = r.in(-(h - 2), h - 2);
      j.x1 = std::min(std::max(j.x0 + d, 0), w - 2), j.y1 = std::min(std::max(j.y0 + (r.in(0, 1) ? d : -d), 0), h - 2);
      break;
    }
    case 3: j.x1 = std::min(std::max(j.x0 + r.in(-4, 4), 0), w - 2), j.y1 = std::min(std::max(j.y0 + r.in(-4, 4), 0), h - 2); break;
    default: j.x1 = r.in(0, w - 2), j.y1 = r.in(0, h - 2); break;
  }
  j.step = r.in(0, 3) ? 1 : r.in(2, 7);
  j.skip = r.in(0, 1);
  for (uint8_t& c : j.bgr) c = static_cast<uint8_t>(r.in(0, 3) ? r.next() : (r.next() & 1) * 255);
  const int32_t o = r.in(0, 3);
  j.keep = o == 0 ? 0 : o == 1 ? 255 : static_cast<uint32_t>(r.in(0, 255));
  switch (r.in(0, 3)) {
    case 0:
    case 1: j.row_lo = 0, j.row_hi = h; break;
    case 2: j.row_lo = r.in(0, h), j.row_hi = r.in(j.row_lo, h); break;
    default: j.row_lo = r.in(0, h - 1), j.row_hi = j.row_lo + 1; break;
  }
  return j;
}

// Both forms run the same jobs on copies of one noisy frame; the frames must match byte for byte.
// The fast form runs at each lane width it has (the wider ones fall back where the processor
// lacks them).
void compare_lines(int32_t w, int32_t h, int32_t jobs, uint32_t seed) {
  for (const int32_t lanes : {16, 32}) {
    line_aa_lanes = lanes;
    kernel_rng r{seed};
    std::vector<uint32_t> a = kernel_noise(w, h, r), b = a;
    for (int32_t n = 0; n < jobs; ++n) {
      line_aa_job j = random_line(a.data(), w, h, r);
      line_aa_walk_ref(j);
      j.frame = b.data();
      line_aa_walk(j);
      ASSERT_EQ(a, b) << w << "x" << h << " lanes " << lanes << " job " << n << ": " << j.x0 << "," << j.y0 << " "
                      << j.x1 << "," << j.y1 << " step " << j.step << " skip " << j.skip << " keep " << j.keep
                      << " rows " << j.row_lo << ".." << j.row_hi;
    }
  }
  line_aa_lanes = 32;
}

TEST(LineAaWalk, FastMatchesReferenceAt1280x720) { compare_lines(1280, 720, 400, 12345u); }

TEST(LineAaWalk, FastMatchesReferenceAtSmallOddSizes) {
  for (int32_t w = 2; w <= 67; ++w)
    for (int32_t h : {2, 3, 5, 17, 40}) compare_lines(w, h, 60, static_cast<uint32_t>(w * 131 + h));
}

// Long lines of every kind of slope at the sizes of frames the show renders (rows a multiple of
// 4 KB apart among them), whole and in row windows: the wide loops take long stretches of
// each, and their ends, with the narrow loop's, fall anywhere.
TEST(LineAaWalk, LongLinesMatchReferenceAtShowSizes) {
  const struct {
    int32_t w, h;
  } sizes[] = {{1280, 720}, {640, 480}, {1920, 1080}, {1279, 719}};
  for (const auto& sz : sizes)
    for (const int32_t lanes : {16, 32}) {
      line_aa_lanes = lanes;
      kernel_rng r{static_cast<uint32_t>(sz.w * 7 + sz.h)};
      std::vector<uint32_t> a = kernel_noise(sz.w, sz.h, r), b = a;
      for (int32_t n = 0; n < 300; ++n) {
        line_aa_job j = random_line(a.data(), sz.w, sz.h, r);
        // Ends far apart: a slope of dy / dx between -2 and 2 over most of the frame.
        j.x0 = r.in(0, sz.w / 4), j.y0 = r.in(0, sz.h - 2);
        j.x1 = r.in(sz.w / 2, sz.w - 2);
        j.y1 = std::min(std::max(j.y0 + r.in(-2 * (j.x1 - j.x0), 2 * (j.x1 - j.x0)), 0), sz.h - 2);
        if (r.in(0, 1)) std::swap(j.x0, j.x1), std::swap(j.y0, j.y1);
        j.step = 1;
        line_aa_walk_ref(j);
        j.frame = b.data();
        line_aa_walk(j);
        ASSERT_EQ(a, b) << sz.w << "x" << sz.h << " lanes " << lanes << " line " << n << ": " << j.x0 << "," << j.y0
                        << " " << j.x1 << "," << j.y1 << " keep " << j.keep << " rows " << j.row_lo << ".."
                        << j.row_hi;
      }
    }
  line_aa_lanes = 32;
}

// Short segments along x (one to a dozen steps, every slope up to the diagonal), their ends
// anywhere in the frame up to its last pairs, whole, cut by or outside a row window: the wide
// walk's blocks and its last few steps.
TEST(LineAaWalk, ShortSegmentsAlongXMatchReference) {
  const struct {
    int32_t w, h, jobs;
  } sizes[] = {{1280, 720, 3000}, {3, 3, 300}, {13, 7, 1500}, {67, 5, 1500}, {21, 40, 1500}};
  for (const auto& sz : sizes)
    for (const int32_t lanes : {16, 32}) {
      line_aa_lanes = lanes;
      kernel_rng r{static_cast<uint32_t>(sz.w * 31 + sz.h)};
      std::vector<uint32_t> a = kernel_noise(sz.w, sz.h, r), b = a;
      for (int32_t n = 0; n < sz.jobs; ++n) {
        line_aa_job j = random_line(a.data(), sz.w, sz.h, r);
        const int32_t len = std::min(r.in(1, 12), sz.w - 2);
        j.x0 = r.in(0, sz.w - 2 - len), j.x1 = j.x0 + len;
        j.y0 = r.in(0, sz.h - 2);
        j.y1 = std::min(std::max(j.y0 + r.in(-(len - 1), len - 1), 0), sz.h - 2);
        if (r.in(0, 1)) std::swap(j.x0, j.x1), std::swap(j.y0, j.y1);
        j.step = 1;
        line_aa_walk_ref(j);
        j.frame = b.data();
        line_aa_walk(j);
        ASSERT_EQ(a, b) << sz.w << "x" << sz.h << " lanes " << lanes << " line " << n << ": " << j.x0 << "," << j.y0
                        << " " << j.x1 << "," << j.y1 << " skip " << j.skip << " keep " << j.keep << " rows "
                        << j.row_lo << ".." << j.row_hi;
      }
    }
  line_aa_lanes = 32;
}

// Row windows that tile the frame give, line by line, the frame the whole window gives.
TEST(LineAaWalk, WindowsTileTheFrame) {
  const int32_t w = 97, h = 61;
  kernel_rng r{777u};
  std::vector<uint32_t> whole = kernel_noise(w, h, r), banded = whole;
  const int32_t cuts[] = {0, 1, 9, 10, 30, 59, 60, 61};
  for (int32_t n = 0; n < 300; ++n) {
    line_aa_job j = random_line(whole.data(), w, h, r);
    j.row_lo = 0, j.row_hi = h;
    line_aa_walk_ref(j);
    j.frame = banded.data();
    for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
      j.row_lo = cuts[k], j.row_hi = cuts[k + 1];
      line_aa_walk(j);
    }
  }
  EXPECT_EQ(whole, banded);
}

// A path curve's pieces: points mostly up to three pixels apart (repeats among them), now and
// then a jump across the frame or to anywhere near it, out past its usable part included.
std::vector<int32_t> random_chain(int32_t w, int32_t h, int32_t points, kernel_rng& r) {
  std::vector<int32_t> xy;
  int32_t x = r.in(0, w - 2), y = r.in(0, h - 2);
  for (int32_t i = 0; i < points; ++i) {
    xy.push_back(x);
    xy.push_back(y);
    switch (r.in(0, 29)) {
      case 0: x = r.in(-3, w + 2), y = r.in(-3, h + 2); break;
      case 1: x = r.in(0, w - 2), y = r.in(0, h - 2); break;
      default:
        x = std::min(std::max(x + r.in(-3, 3), 0), w - 2);
        y = std::min(std::max(y + r.in(-3, 3), 0), h - 2);
        break;
    }
  }
  return xy;
}

// Both forms walk the same chains over copies of one noisy frame, taking up after each stop one
// segment on as a caller does; the segments taken and the bytes must match.
void compare_chains(int32_t w, int32_t h, int32_t chains, uint32_t seed) {
  kernel_rng r{seed};
  std::vector<uint32_t> a = kernel_noise(w, h, r), b = a;
  for (int32_t n = 0; n < chains; ++n) {
    const std::vector<int32_t> xy = random_chain(w, h, r.in(1, 200), r);
    line_aa_chain_job j{};
    j.width = w;
    j.height = h;
    for (uint8_t& c : j.bgr) c = static_cast<uint8_t>(r.in(0, 3) ? r.next() : (r.next() & 1) * 255);
    const int32_t o = r.in(0, 3);
    j.keep = o == 0 ? 0 : o == 1 ? 255 : static_cast<uint32_t>(r.in(0, 255));
    const auto points = static_cast<int32_t>(xy.size() / 2);
    for (int32_t i = 0; i + 1 < points;) {
      j.xy = xy.data() + 2 * i;
      j.points = points - i;
      j.frame = a.data();
      const int32_t want = line_aa_chain_ref(j);
      j.frame = b.data();
      const int32_t got = line_aa_chain(j);
      ASSERT_EQ(got, want) << w << "x" << h << " chain " << n << " from " << i;
      ASSERT_EQ(a, b) << w << "x" << h << " chain " << n << " from " << i << " keep " << j.keep;
      i += got + 1;
    }
  }
}

TEST(LineAaChain, FastMatchesReferenceAt1280x720) { compare_chains(1280, 720, 300, 4242u); }

TEST(LineAaChain, FastMatchesReferenceAtSmallOddSizes) {
  for (int32_t w : {2, 3, 5, 9, 33, 67})
    for (int32_t h : {2, 3, 7, 41}) compare_chains(w, h, 40, static_cast<uint32_t>(w * 977 + h));
}

// The walk stops at the first segment with an end outside the usable part (columns 0 .. w - 2,
// rows 0 .. h - 2) and draws nothing of it; a single point is taken without drawing. Each drawn
// one-step segment changes its pair: the near pixel turns white, the far one loses one.
TEST(LineAaChain, StopsAtTheFirstSegmentOutside) {
  const int32_t w = 9, h = 6;
  const struct {
    std::vector<int32_t> xy;
    int32_t taken, changed;
  } cases[] = {{{1, 1, 1, 1, 2, 1}, 2, 2},       {{1, 1, 8, 1}, 0, 0}, {{1, 1, 2, 1, 2, 5}, 1, 2},
               {{1, 1, 2, 1, -1, 1, 2, 2}, 1, 2}, {{4, 4, 4, 4}, 1, 0}, {{7, 4, 7, 3}, 1, 2}};
  for (const auto& c : cases) {
    std::vector<uint32_t> got(static_cast<size_t>(w) * h, 0x10101010u);
    line_aa_chain_job j{got.data(), w, h, c.xy.data(), static_cast<int32_t>(c.xy.size() / 2), {255, 255, 255}, 0};
    EXPECT_EQ(line_aa_chain(j), c.taken) << c.xy.size() << " points from " << c.xy[0] << "," << c.xy[1];
    int32_t changed = 0;
    for (uint32_t v : got) {
      changed += v != 0x10101010u;
      EXPECT_TRUE(v == 0x10101010u || v == 0x10FEFEFEu || v == 0x100F0F0Fu) << std::hex << v;
    }
    EXPECT_EQ(changed, c.changed) << c.xy.size() << " points from " << c.xy[0] << "," << c.xy[1];
  }
}

// A curve's segments: steps mostly a few pixels (now and then long ones), repeats, runs that
// wander off an edge and back, jumps anywhere around the frame, far out past it included.
std::vector<int32_t> random_path(int32_t w, int32_t h, int32_t points, kernel_rng& r) {
  std::vector<int32_t> xy;
  int32_t x = r.in(-2, w + 1), y = r.in(-2, h + 1);
  for (int32_t i = 0; i < points; ++i) {
    xy.push_back(x);
    xy.push_back(y);
    switch (r.in(0, 39)) {
      case 0: x = r.in(-3 * w, 3 * w), y = r.in(-3 * h, 3 * h); break;
      case 1: x = r.in(0, w - 2), y = r.in(0, h - 2); break;
      case 2: x += r.in(-40, 40), y += r.in(-40, 40); break;
      case 3: x = r.in(0, 1) ? -1 - r.in(0, 5) : w + r.in(0, 5); break;
      default: x += r.in(-3, 3), y += r.in(-3, 3); break;
    }
  }
  return xy;
}

// Both forms walk the same paths over copies of one noisy frame, taking up after each stop one
// segment on as a caller does; the segments taken and the bytes must match.
void compare_paths(int32_t w, int32_t h, int32_t paths, uint32_t seed) {
  kernel_rng r{seed};
  std::vector<uint32_t> a = kernel_noise(w, h, r), b = a;
  for (int32_t n = 0; n < paths; ++n) {
    const std::vector<int32_t> xy = random_path(w, h, r.in(1, 300), r);
    const auto points = static_cast<int32_t>(xy.size() / 2);
    std::vector<uint32_t> colour(static_cast<size_t>(points));
    for (uint32_t& c : colour) c = r.in(0, 3) ? r.next() & 0xFFFFFFu : (r.next() & 1) * 0xFFFFFFu;
    line_aa_path_job j{};
    j.width = w;
    j.height = h;
    const int32_t o = r.in(0, 3);
    j.keep = o == 0 ? 0 : o == 1 ? 255 : static_cast<uint32_t>(r.in(0, 255));
    for (int32_t i = 0; i + 1 < points;) {
      j.xy = xy.data() + 2 * i;
      j.colour = colour.data() + i;
      j.points = points - i;
      j.frame = a.data();
      const int32_t want = line_aa_path_ref(j);
      j.frame = b.data();
      const int32_t got = line_aa_path(j);
      ASSERT_EQ(got, want) << w << "x" << h << " path " << n << " from " << i;
      ASSERT_EQ(a, b) << w << "x" << h << " path " << n << " from " << i << " keep " << j.keep;
      i += got + 1;
    }
  }
}

TEST(LineAaPath, FastMatchesReferenceAt1280x720) { compare_paths(1280, 720, 400, 9191u); }

TEST(LineAaPath, FastMatchesReferenceAtSmallOddSizes) {
  for (int32_t w : {2, 3, 5, 9, 33, 67})
    for (int32_t h : {2, 3, 7, 41}) compare_paths(w, h, 40, static_cast<uint32_t>(w * 613 + h));
}

// Segments with both ends past one edge are passed over; the walk stops at the first other one
// with an end outside columns 0 .. w - 2 and rows 0 .. h - 2 and draws nothing of it. Each
// drawn one-step segment changes its pair: the near pixel takes the colour less one, the far
// one loses one.
TEST(LineAaPath, PassesOverSegmentsPastOneEdge) {
  const int32_t w = 9, h = 6;
  const struct {
    std::vector<int32_t> xy;
    int32_t taken, changed;
  } cases[] = {
      {{1, 1, 2, 1, -3, 1, 2, 2}, 1, 2},             // into the frame's left: cut
      {{-1, 1, -5, 3, 2, 1}, 1, 0},                  // past the left edge, then back in: cut
      {{10, 1, 12, 4, 9, 9, 1, 9, 1, 6}, 4, 0},      // right, right, below, below
      {{1, -1, 4, -6, 6, -1}, 2, 0},                 // above twice
      {{1, 1, 1, -2, 3, -1}, 0, 0},                  // out through the top: cut
      {{8, 1, 9, 1}, 0, 0},                          // from the last column, unusable: cut
      {{7, 4, 8, 4}, 0, 0},                          // into the last column: cut
      {{2, 2, 3, 2, 3, 2, 4, 3, -1, 0, -2, 5}, 3, 4},  // a single point, then a cut
      {{9, 0, 9, 5, 3, 3, 4, 3}, 1, 0},              // down the column past the last: passed over, then cut
  };
  for (const auto& c : cases)
    for (const auto walk : {line_aa_path, line_aa_path_ref}) {
      std::vector<uint32_t> got(static_cast<size_t>(w) * h, 0x10101010u);
      const auto points = static_cast<int32_t>(c.xy.size() / 2);
      const std::vector<uint32_t> colour(static_cast<size_t>(points), 0x80A0C0u);
      const line_aa_path_job j{got.data(), w, h, c.xy.data(), colour.data(), points, 0};
      EXPECT_EQ(walk(j), c.taken) << c.xy.size() << " points from " << c.xy[0] << "," << c.xy[1];
      int32_t changed = 0;
      for (uint32_t v : got) {
        changed += v != 0x10101010u;
        EXPECT_TRUE(v == 0x10101010u || v == 0x107F9FBFu || v == 0x100F0F0Fu) << std::hex << v;
      }
      EXPECT_EQ(changed, c.changed) << c.xy.size() << " points from " << c.xy[0] << "," << c.xy[1];
    }
}

// Values worked out by hand from the definition: a level white line at full opacity over grey
// 100 sets the near row to 255 x 65535 >> 16 = 254 and takes one from the far row; at half
// fraction (2 x 1 slope) each of the pair keeps 32767 or 32768 of 65535.
TEST(LineAaWalk, HandValues) {
  const int32_t w = 9, h = 4;
  std::vector<uint32_t> f(static_cast<size_t>(w) * h, 0x64646464u);
  line_aa_job j{};
  j.frame = f.data();
  j.width = w;
  j.x0 = 1, j.y0 = 1, j.x1 = 6, j.y1 = 1;
  j.step = 1;
  j.bgr[0] = j.bgr[1] = j.bgr[2] = 255;
  j.row_lo = 0, j.row_hi = h;
  line_aa_walk(j);
  EXPECT_EQ(f[1 * w + 0], 0x64646464u);
  for (int32_t x = 1; x <= 6; ++x) {
    EXPECT_EQ(f[1 * w + x], 0x64FEFEFEu) << x;
    EXPECT_EQ(f[2 * w + x], 0x64636363u) << x;
  }
  EXPECT_EQ(f[1 * w + 7], 0x64646464u);
  std::vector<uint32_t> g(static_cast<size_t>(w) * h, 0);
  j.frame = g.data();
  j.x0 = 0, j.y0 = 0, j.x1 = 2, j.y1 = 1;
  line_aa_walk(j);
  // Step 1: a = 32768: near keeps 32768 -> 255 x 32767 >> 16 = 127, far 255 x 32768 >> 16 = 127.
  EXPECT_EQ(g[0 * w + 1] & 0xFF, 127u);
  EXPECT_EQ(g[1 * w + 1] & 0xFF, 127u);
}
}  // namespace
