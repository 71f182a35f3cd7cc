// LENS/TWIRL, OFFSET, 3D SPHERE and 3D PLANE: their maps, tables and pixels on small frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/offset_remap.h"
#include "posteffects/kernels/plane3d.h"
#include "posteffects/kernels/sphere.h"
#include "posteffects/kernels/warp_maps.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fx_fixture.h"
#include "tests/test_support.h"

namespace {
// Every pixel's low bytes random, none of them 0, so black shows where nothing was taken.
std::vector<uint32_t> busy_frame(size_t n, uint32_t seed) {
  auto f = pefx::random_frame(n, seed);
  for (auto& p : f) p |= 0x01010101u;
  return f;
}

// The four stages' work frames, lens and twirl maps and partial offset maps on test vectors,
// and the shared levels and offset list put back afterwards.
class Warp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colour tables are built once for the whole process; a later test finds coltab set and
    // skips this.
    if (!coltab) gfx_init();
    w_ = screen_width;
    h_ = screen_height;
    for (int s = 0; s < 4; ++s) {
      // Only the pointers are kept, not the pixels. size() aims these globals at the fixture's own
      // vectors, which die with the test, so TearDown has to put the old pointers back or the next
      // user would read freed memory.
      keep_work_[s] = pe_work_frame(s);
      keep_work2_[s] = pe_work_frame2(s);
      keep_lens_[s] = pe_lens_map[s];
      keep_twirl_[s] = pe_twirl_map[s];
      keep_off_[s] = pe_offset_map[s];
      keep_built_[s][0] = pe_lens_built[s];
      keep_built_[s][1] = pe_twirl_built[s];
    }
    keep_levels_[0] = lens_level;
    keep_levels_[1] = twirl_level;
    keep_entries_ = pe_offset_entry_count;
    // Entry 0 is the one entry set_entry() writes, so saving it and the count is enough to restore
    // the offset list.
    keep_entry_ = pe_offsets[0];
    keep_fits_[0] = pe_fits_lens;
    keep_fits_[1] = pe_fits_plane3d;
  }
  void TearDown() override {
    // The sphere tables are made for the frame size of the test, so they are dropped before the
    // old size returns. Tests that need them call pe_sphere_tables_init() after size().
    pe_sphere_tables_free();
    screen_width = w_;
    screen_height = h_;
    for (int s = 0; s < 4; ++s) {
      pe_work_frame(s) = keep_work_[s];
      pe_work_frame2(s) = keep_work2_[s];
      pe_lens_map[s] = keep_lens_[s];
      pe_twirl_map[s] = keep_twirl_[s];
      pe_offset_map[s] = keep_off_[s];
      pe_lens_built[s] = keep_built_[s][0];
      pe_twirl_built[s] = keep_built_[s][1];
    }
    lens_level = keep_levels_[0];
    twirl_level = keep_levels_[1];
    pe_offset_entry_count = keep_entries_;
    pe_offsets[0] = keep_entry_;
    pe_fits_lens = keep_fits_[0];
    pe_fits_plane3d = keep_fits_[1];
  }
  // A frame size with the stages' buffers as start-up would leave them (maps at level 64).
  void size(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
    // Work frames hold one row more than the picture, h + 1 rows in all. The offset maps below
    // have exactly w x h entries, one per visible pixel.
    const size_t n = static_cast<size_t>(w) * (h + 1);
    for (int s = 0; s < 4; ++s) {
      work_[s].assign(n, 0xDEADBEEFu);
      work2_[s].assign(n, 0xDEADBEEFu);
      off_[s].assign(static_cast<size_t>(w) * h, 0);
      lens_[s].resize(pe_lens_pixels);
      twirl_[s].resize(pe_lens_pixels);
      pe_lens_map_fill(lens_[s].data(), 1.0);
      // The twirl strengths in these tests follow 4 x (1 - level / 128): level 64 gives 4 x 0.5 =
      // 2.0, level 128 gives 0. For the lens, level 0 goes with 0.0 and level 64 with 1.0.
      pe_twirl_map_fill(twirl_[s].data(), 2.0);
      pe_work_frame(s) = work_[s].data();
      pe_work_frame2(s) = work2_[s].data();
      pe_lens_map[s] = lens_[s].data();
      pe_twirl_map[s] = twirl_[s].data();
      pe_offset_map[s] = off_[s].data();
      // Built level and wanted level agree at 64, so no map is due for a rebuild until a settings
      // line changes lens_level or twirl_level. Call size() before block(), since it overwrites a
      // level that a parsed line has just set.
      pe_lens_built[s] = pe_twirl_built[s] = 64;
    }
    lens_level = twirl_level = 64;
    // The lens square of 440 x 440 = 193600 pixels has to fit into a work frame, the spare row
    // included. That is why the height counts as h + 1 here.
    pe_fits_lens = static_cast<int64_t>(w) * (h + 1) >= pe_lens_pixels ? 1 : 0;
    pe_fits_plane3d = h <= w ? 1 : 0;
  }
  std::vector<uint32_t> run(void (*process)(source_ctx*), pe_settings* b, std::vector<uint32_t> frame,
                            int32_t stage = 0, const input_record* in = nullptr) {
    const size_t n = static_cast<size_t>(screen_width) * screen_height;
    // The frame comes in by value and grows by a zeroed spare row, so the caller's picture stays
    // untouched and can serve as the expected input afterwards.
    frame.resize(static_cast<size_t>(screen_width) * (screen_height + 1));
    uint32_t* f = frame.data();
    input_record rec{};
    if (in) rec = *in;
    source_ctx c{};
    c.row = static_cast<uint8_t>(stage);
    c.params = b;
    c.frame = &f;
    c.input = in ? &rec : nullptr;
    // A process may swap its frame pointer with the stage's work frame. The result is therefore
    // read through f, wherever that points by then, and the work pointer is put back after the
    // copy; otherwise it could be left pointing into `frame`, which is freed on return.
    uint32_t* work = pe_work_frame(stage);
    process(&c);
    std::vector<uint32_t> out(f, f + n);
    pe_work_frame(stage) = work;
    return out;
  }
  pe_settings block(std::initializer_list<const char*> lines, int32_t stage = 0) {
    // Lines are applied in order on top of the defaults. Parsing is not confined to the block: a
    // lens or twirl line also changes the shared lens_level or twirl_level, so making a block can
    // affect the other stages as well.
    pe_settings b = pefx::defaults();
    for (const char* l : lines) pe_parse_line(l, &b, stage);
    return b;
  }
  static input_record mouse(int32_t x, int32_t y) {
    input_record r{};
    r.mouse_x = x;
    r.mouse_y = y;
    return r;
  }

  // These vectors own the memory that the stage globals point at while a test runs. Resizing one
  // of them during a test would leave its global dangling.
  std::vector<uint32_t> work_[4], work2_[4];
  std::vector<int32_t> lens_[4], twirl_[4], off_[4];
  uint32_t* keep_work_[4]{};
  uint32_t* keep_work2_[4]{};
  int32_t* keep_lens_[4]{};
  int32_t* keep_twirl_[4]{};
  int32_t* keep_off_[4]{};
  int32_t keep_built_[4][2]{};
  int32_t keep_levels_[2]{};
  int32_t keep_entries_ = 0;
  pe_offset_entry keep_entry_{};
  uint8_t keep_fits_[2]{};
  int32_t w_ = 0, h_ = 0;
};

// ---- LENS/TWIRL ----

TEST_F(Warp, LensMapEntries) {
  std::vector<int32_t> m(pe_lens_pixels);
  pe_lens_map_fill(m.data(), 0.0);  // level 0: everything shrinks by 220/221
  struct entry {
    int32_t i, j, want;
  };
  // An entry holds the source index, row x 440 + column, and the centre is at 220, 220. Column 0
  // lies 220 from the centre, which shrinks to 219, so it takes column 1; row 0 takes row 1 in the
  // same way. A corner is about 311 away, more than the radius of 220, and maps to itself.
  for (const entry e : {entry{220, 0, 220 * 440 + 1},        // 220 x 220/221 = 219.004
                        entry{220, 221, 220 * 440 + 220},    // -1 x 220/221 truncates to 0
                        entry{220, 220, 220 * 440 + 220},    // centre
                        entry{0, 220, 1 * 440 + 220},        // top of the disc
                        entry{0, 0, 0},                      // corner outside the disc
                        entry{439, 439, 439 * 440 + 439}})
    EXPECT_EQ(m[e.i * 440 + e.j], e.want) << e.i << "," << e.j;
}

TEST_F(Warp, TwirlMapsStayInsideTheSquare) {
  std::vector<int32_t> m(pe_lens_pixels);
  pe_twirl_map_fill(m.data(), 0.0);
  // Strength 0 turns nothing, so each entry has to be its own index.
  for (int32_t k = 0; k < pe_lens_pixels; ++k) ASSERT_EQ(m[k], k);
  // Offsets of length 220 turned by half a turn would land on row or column 440.
  for (const double k : {4.0, 4.0 * (1.0 - 255.0 / 128.0), 3.14159265358979, 100.0}) {
    // Strengths 4.0 and 4 x (1 - 255 / 128) = -3.97 belong to the two ends of the level range, 0
    // and 255. The value 100 goes far beyond it, to show that the bounds do not depend on a
    // sensible strength.
    pe_twirl_map_fill(m.data(), k);
    for (int32_t i = 0; i < pe_lens_pixels; ++i) ASSERT_TRUE(m[i] >= 0 && m[i] < pe_lens_pixels) << k;
  }
}

TEST_F(Warp, LensAloneShrinksInsideTheDisc) {
  size(440, 440);
  pe_settings b = block({"lens"});
  // A bare "lens" line sets the level to 0, away from the 64 that size() left, so the run below
  // has to rebuild the stage's map first.
  EXPECT_EQ(lens_level, 0);
  const auto in = busy_frame(440 * 440, 3);
  // With a 440 x 440 frame and the mouse at its middle, the lens square covers the frame exactly.
  // Frame index and map index are then the same, which lets the last loop check every pixel as
  // in[m[k]].
  const input_record at = mouse(220, 220);
  const auto out = run(pe_lens_twirl_process, &b, in, 0, &at);
  EXPECT_EQ(pe_lens_built[0], 0);
  EXPECT_EQ(out[220 * 440 + 0], in[220 * 440 + 1]);
  EXPECT_EQ(out[220 * 440 + 220], in[220 * 440 + 220]);
  EXPECT_EQ(out[0], in[0]);  // outside the disc
  EXPECT_EQ(out[439 * 440 + 439], in[439 * 440 + 439]);
  std::vector<int32_t> m(pe_lens_pixels);
  pe_lens_map_fill(m.data(), 0.0);
  for (int32_t k = 0; k < pe_lens_pixels; ++k) ASSERT_EQ(out[k], in[m[k]]) << k;
}

TEST_F(Warp, TwirlAt128IsTheIdentity) {
  size(640, 480);
  pe_settings b = block({"twirl,128"});
  const auto in = busy_frame(640 * 480, 4);
  // The square reaches 220 pixels from the mouse, so at y = 200 its rows run from -20 to 419 and
  // the top is cut off by the frame. The identity has to hold for a clipped square too.
  const input_record at = mouse(300, 200);
  EXPECT_EQ(run(pe_lens_twirl_process, &b, in, 0, &at), in);
  EXPECT_EQ(pe_twirl_built[0], 128);
}

TEST_F(Warp, MouseAtTheCorner) {
  size(640, 480);
  const auto in = busy_frame(640 * 480, 5);
  // The square now spans -220 to 219 both ways and only its lower right quarter lies on the frame.
  // The lens takes pixels from nearer the centre and so stays in that quarter; the twirl turns
  // into the other three, which are cleared and come out black.
  const input_record at = mouse(0, 0);
  struct kind {
    const char* line;
    bool black;  // takes pixels of the cleared quarters
  };
  for (const kind k : {kind{"lens", false}, kind{"twirl", true}}) {  // level 0 each
    pe_settings b = block({k.line});
    const auto out = run(pe_lens_twirl_process, &b, in, 0, &at);
    // busy_frame() leaves no zero pixel in the input, so each zero counted here was taken from a
    // cleared part of the square.
    int32_t black = 0, changed = 0;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const size_t i = static_cast<size_t>(y) * 640 + x;
        if (x >= 220 || y >= 220) ASSERT_EQ(out[i], in[i]) << x << "," << y;
        else {
          black += out[i] == 0;
          changed += out[i] != in[i];
        }
      }
    EXPECT_EQ(black > 0, k.black) << k.line;
    EXPECT_GT(changed, 0) << k.line;
  }
}

TEST_F(Warp, TwoStagesFollowOneLevelLine) {
  size(640, 480);
  const auto in = busy_frame(640 * 480, 6);
  const input_record at = mouse(320, 240);
  pe_settings b0 = block({"lens,on"}, 0), b1 = block({"lens,on"}, 1);
  const auto before = run(pe_lens_twirl_process, &b0, in, 0, &at);
  EXPECT_EQ(run(pe_lens_twirl_process, &b1, in, 1, &at), before);
  // The line is parsed for stage 0 alone, yet it moves the shared lens_level. Each stage has its
  // own map and compares its own built level, so stage 1 rebuilds on its next run without having
  // seen the line.
  pe_parse_line("lens_level,200", &b0, 0);
  const auto a0 = run(pe_lens_twirl_process, &b0, in, 0, &at);
  const auto a1 = run(pe_lens_twirl_process, &b1, in, 1, &at);
  EXPECT_EQ(pe_lens_built[0], 200);
  EXPECT_EQ(pe_lens_built[1], 200);
  EXPECT_EQ(pe_twirl_built[1], 64);  // the other kind is not rebuilt
  EXPECT_EQ(a0, a1);
  EXPECT_NE(a0, before);
}

// ---- OFFSET ----

struct offset_entry_vectors {
  // pe_offsets[0] points straight into these vectors, so the object has to live as long as any run
  // that uses the entry, and its vectors must not be resized in between.
  std::vector<uint8_t> p1, p2;
  std::vector<int32_t> map;
};

// Makes entry 0 the only offset entry, with two pictures of one constant value each. The first
// picture steers the column a pixel is taken from, the second the row: 0 means the first column or
// row, 255 the last. Call it after size(), whose frame size it uses.
void set_entry(offset_entry_vectors* v, uint8_t a, uint8_t b) {
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  v->p1.assign(n, a);
  v->p2.assign(n, b);
  v->map.assign(n, -1);
  pe_offset_entry& e = pe_offsets[0];
  e = pe_offset_entry{};
  e.pic1.kind = e.pic2.kind = 1;
  e.pic1.width = e.pic2.width = screen_width;
  e.pic1.height = e.pic2.height = screen_height;
  e.pic1.pixels = v->p1.data();
  e.pic2.pixels = v->p2.data();
  e.map = v->map.data();
  pe_offset_entry_count = 1;
  // The entry's map is filled for level 255 with smoothing on. Changing p1 or p2 later does not
  // update it; the caller then has to fill it again.
  pe_offset_map_fill(e.pic1.pixels, e.pic2.pixels, screen_width, screen_height, 255, true, e.map, 2);
}

TEST_F(Warp, OffsetAllZeroPicturesShowTheTopLeftPixel) {
  size(64, 48);
  offset_entry_vectors v;
  set_entry(&v, 0, 0);
  const auto in = busy_frame(64 * 48, 7);
  // Averaging zeros gives zero again, so the smoothed and the plain setting must both show the top
  // left pixel everywhere.
  for (const char* aa : {"offset_antialias,on", "offset_antialias,off"}) {
    pe_settings b = block({"offset", aa});
    ASSERT_TRUE(pe_offset_active(&b));
    const auto out = run(pe_offset_process, &b, in);
    for (const uint32_t p : out) ASSERT_EQ(p, in[0]) << aa;
  }
}

TEST_F(Warp, OffsetFullLevelIgnoresSmoothing) {
  size(64, 48);
  offset_entry_vectors v;
  set_entry(&v, 0, 0);
  std::mt19937 rng(8);
  for (auto& p : v.p1) p = static_cast<uint8_t>(rng());
  for (auto& p : v.p2) p = static_cast<uint8_t>(rng());
  // set_entry() made the map from all-zero pictures, so it has to be filled again now that p1 and
  // p2 hold random bytes.
  pe_offset_map_fill(v.p1.data(), v.p2.data(), 64, 48, 255, true, v.map.data(), 1);
  const auto in = busy_frame(64 * 48, 9);
  // At level 255 the process uses the entry's ready map instead of building one for the stage. The
  // smoothing setting only matters for a map the stage builds, so both blocks have to give the
  // same picture.
  pe_settings on = block({"offset,255", "offset_antialias,1"}), off = block({"offset,255", "offset_antialias,0"});
  EXPECT_EQ(run(pe_offset_process, &on, in), run(pe_offset_process, &off, in));
  EXPECT_EQ(on.offset_level_built, -1);  // level 255 never builds the stage's map
}

TEST_F(Warp, OffsetHalfLevelMovesHalfWay) {
  size(64, 48);
  offset_entry_vectors v;
  set_entry(&v, 255, 255);  // every pixel's target is the bottom-right corner
  const auto in = busy_frame(64 * 48, 10);
  pe_settings b = block({"offset,128", "offset_antialias,off"});
  const auto out = run(pe_offset_process, &b, in);
  // Pixel x, y of the result is taken from sx, sy of the input. For 10, 5 the steps are 128 x 53 /
  // 255 = 26.6 and 128 x 42 / 255 = 21.1; with the fractions dropped this gives 36, 26. The last
  // pixel is already at its target and stays.
  struct moved {
    int32_t x, y, sx, sy;
  };
  // x + 128 (63 - x) / 255, y + 128 (47 - y) / 255
  for (const moved m : {moved{0, 0, 31, 23}, moved{10, 5, 36, 26}, moved{63, 47, 63, 47}, moved{62, 0, 62, 23}})
    EXPECT_EQ(out[m.y * 64 + m.x], in[m.sy * 64 + m.sx]) << m.x << "," << m.y;
  EXPECT_EQ(b.offset_level_built, 128);
  EXPECT_EQ(b.offset_map_built, 0);
  // Parsing only stores the new level. The map follows on the next run, so this run is needed
  // before the built level is checked; its picture does not matter.
  pe_parse_line("offset_level,100", &b, 0);
  run(pe_offset_process, &b, in);
  EXPECT_EQ(b.offset_level_built, 100);
}

TEST_F(Warp, OffsetSmoothingAveragesSeventeenPixels) {
  size(16, 16);
  std::vector<uint8_t> p1(256, 0), p2(256, 0);
  p1[8 * 16 + 8] = 255;  // one bright pixel: its 17 neighbours see 255 / 17 of it
  std::vector<int32_t> m(256);
  pe_offset_map_fill(p1.data(), p2.data(), 16, 16, 255, true, m.data(), 1);
  // tx = 15 x 255 / 4335 = 0 everywhere: the single pixel is averaged away.
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(m[i], 0) << i;
  pe_offset_map_fill(p1.data(), p2.data(), 16, 16, 255, false, m.data(), 1);
  // Without smoothing the full value counts: column 15 x 255 / 255 = 15 in row 0. Map entries are
  // byte offsets, four to a pixel, hence 4 x 15 = 60.
  EXPECT_EQ(m[8 * 16 + 8], 4 * 15);
}

TEST_F(Warp, OffsetInactiveCases) {
  size(64, 48);
  pe_settings b = block({"offset"});
  pe_offset_entry_count = 0;
  EXPECT_FALSE(pe_offset_active(&b));  // no entry to look up
  offset_entry_vectors v;
  set_entry(&v, 0, 0);
  EXPECT_TRUE(pe_offset_active(&b));
  // Level 0 would move no pixel, so the effect counts as inactive even though an entry exists.
  pe_parse_line("offset_level,0", &b, 0);
  EXPECT_FALSE(pe_offset_active(&b));
}

TEST_F(Warp, OffsetGatherEqualsScalar) {
  for (const auto& sz : {std::pair{1280, 720}, std::pair{1366, 768}, std::pair{13, 7}}) {
    const int64_t n = static_cast<int64_t>(sz.first) * sz.second;
    const auto src = pefx::random_frame(static_cast<size_t>(n), 18);
    std::mt19937 rng(19);
    std::vector<int32_t> map(static_cast<size_t>(n));
    // Mostly inside, some unaligned, some past either end of the source.
    for (auto& o : map) {
      // One offset in eight is any 32-bit number, one in eight is a byte offset from -4 to 4n - 5
      // with no regard to alignment, and the rest are whole pixels inside the source.
      const uint32_t r = rng();
      o = r % 8 == 0 ? static_cast<int32_t>(rng()) : r % 8 == 1 ? static_cast<int32_t>(rng() % (n * 4)) - 4
                                                                  : static_cast<int32_t>(4 * (rng() % n));
    }
    // The exact limits: a pixel is four bytes, so 4n - 4 is the last offset that can be read in
    // full. For 13 x 7, n is 91: 360 gives the last pixel, while 361 would run a byte past the end
    // and gives 0, as does -1.
    map[0] = static_cast<int32_t>(n * 4 - 4);
    map[1] = static_cast<int32_t>(n * 4 - 3);
    map[2] = -1;
    // The two results start from different values, so a pixel that either form fails to write
    // shows up as a difference.
    std::vector<uint32_t> a(static_cast<size_t>(n), 1), b(static_cast<size_t>(n), 2);
    pe_offset_remap_ref(src.data(), n, a.data(), map.data(), n);
    pe_offset_remap(src.data(), n, b.data(), map.data(), n);
    ASSERT_EQ(a, b) << sz.first << "x" << sz.second;
    EXPECT_EQ(a[0], src[static_cast<size_t>(n - 1)]);
    EXPECT_EQ(a[1], 0u);
    EXPECT_EQ(a[2], 0u);
  }
}

// Maps mostly inside the source, unaligned, with rare offsets outside it among good ones, on
// lengths that leave a tail.
TEST_F(Warp, OffsetFastFormEqualsScalarOnMostlyGoodMaps) {
  for (const int64_t n : {int64_t{1280} * 720, int64_t{1003}, int64_t{9}, int64_t{7}}) {
    const auto src = pefx::random_frame(static_cast<size_t>(n), 21);
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::vector<int32_t> map(static_cast<size_t>(n));
    // Three of the 512 values of r pick a bad offset: -1 to -8, 4n - 3 to 4n + 4, or a negative
    // one with the top bit set. The others are any byte offset from 0 to 4n - 4, so long stretches
    // of a large map are entirely good.
    for (auto& o : map) {
      const uint32_t r = rng() % 512;
      o = r == 0   ? -static_cast<int32_t>(1 + rng() % 8)           // just before
          : r == 1 ? static_cast<int32_t>(n * 4 - 3 + rng() % 8)   // just past the end
          : r == 2 ? static_cast<int32_t>(rng() | 0x80000000u)     // far negative
                   : static_cast<int32_t>(rng() % static_cast<uint32_t>(n * 4 - 3));
    }
    // The last pixel always gets the last readable offset, so the end of the output, where a
    // length such as 1003 or 9 leaves a tail, is checked against a known source pixel.
    map[static_cast<size_t>(n) - 1] = static_cast<int32_t>(n * 4 - 4);
    std::vector<uint32_t> a(static_cast<size_t>(n), 1), b(static_cast<size_t>(n), 2);
    pe_offset_remap_ref(src.data(), n, a.data(), map.data(), n);
    pe_offset_remap(src.data(), n, b.data(), map.data(), n);
    ASSERT_EQ(a, b) << n;
    EXPECT_EQ(a[static_cast<size_t>(n) - 1], src[static_cast<size_t>(n) - 1]);
  }
}

// ---- 3D SPHERE ----

int32_t dist(int32_t i) { return pe_sphere_dist_map[i]; }
// Gives the frame index of the pixel k steps out from the centre on pixel i's ray. Rays lie 512
// entries apart in the table and end at the frame's edge, so k has to be below pe_sphere_ray_len
// for that ray; both callers test this first.
int32_t sample(int32_t i, int32_t k) { return pe_sphere_rays[pe_sphere_angle_map[i] * 512 + k]; }

TEST_F(Warp, SphereSizeOneTakesOwnDistance) {
  size(96, 64);
  ASSERT_TRUE(pe_sphere_tables_init());
  const auto in = pefx::random_frame(96 * 64, 11);
  pe_settings b = block({"3dsphere", "3dsphere_size,1"});
  ASSERT_TRUE(pe_sphere3d_active(&b));
  const auto out = run(pe_sphere3d_process, &b, in);
  for (int32_t i = 0; i < 96 * 64; ++i) {
    // At size 1 nothing is displaced: a pixel takes whatever its ray holds at its own distance,
    // which need not be the pixel itself. Where the ray ends before that distance, the input shows
    // through.
    const int32_t j = pe_sphere_angle_map[i], d = dist(i);
    const uint32_t want = d < pe_sphere_ray_len[j] ? in[sample(i, d)] : in[i];
    ASSERT_EQ(out[i], want) << i;
  }
  EXPECT_EQ(out[32 * 96 + 48], in[32 * 96 + 48]);  // the centre
}

TEST_F(Warp, SphereWhiteAtFullSizeZoomsTwofold) {
  size(96, 64);
  ASSERT_TRUE(pe_sphere_tables_init());
  // White in B, G, R; the fourth byte tells the pixels apart.
  auto in = pefx::random_frame(96 * 64, 12);
  for (auto& p : in) p |= 0x00FFFFFFu;
  pe_settings b = block({"3dsphere,255,light"});
  const auto out = run(pe_sphere3d_process, &b, in);
  // Source distance for the first six distances; from 6 on it is half the distance, so 100 shows
  // what lies at 50. Distances 4 and 5 stay at 3, so the source never steps back towards the
  // centre when halving takes over with 6 / 2 = 3.
  const int32_t near[6] = {0, 1, 2, 3, 3, 3};
  for (int32_t i = 0; i < 96 * 64; ++i) {
    const int32_t d = dist(i), j = pe_sphere_angle_map[i];
    const int32_t k = d < 6 ? near[d] : d / 2;
    // Rays that end before the source distance are left out of this check.
    if (k >= pe_sphere_ray_len[j]) continue;
    ASSERT_EQ(out[i], in[sample(i, k)]) << i << " at distance " << d;
  }
}

TEST_F(Warp, SphereFarCornersShowTheInput) {
  size(1280, 720);
  ASSERT_TRUE(pe_sphere_tables_init());
  const auto in = pefx::random_frame(1280 * 720, 13);
  pe_settings b = block({"3dsphere", "3dsphere_size,1"});
  const auto out = run(pe_sphere3d_process, &b, in);
  // A ray has steps 0 to 511, but the corners of this frame are about 734 pixels from the centre.
  // Those pixels have no step to take and keep the input; counting them makes sure the loop really
  // checked some.
  int32_t far = 0;
  for (int32_t i = 0; i < 1280 * 720; ++i)
    if (dist(i) > 511) {
      ++far;
      ASSERT_EQ(out[i], in[i]) << i;
    }
  EXPECT_GT(far, 0);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1280 * 720 - 1], in[1280 * 720 - 1]);
}

TEST_F(Warp, SphereInactiveWithoutTables) {
  size(96, 64);
  pe_sphere_tables_free();
  pe_settings b = block({"3dsphere,100"});
  EXPECT_FALSE(pe_sphere3d_active(&b));
  const auto in = pefx::random_frame(96 * 64, 14);
  // The process is called although the effect is inactive, and without tables it has to hand the
  // frame on unchanged.
  EXPECT_EQ(run(pe_sphere3d_process, &b, in), in);
  ASSERT_TRUE(pe_sphere_tables_init());
  EXPECT_TRUE(pe_sphere3d_active(&b));
  pe_parse_line("3dsphere_size,0", &b, 0);
  EXPECT_FALSE(pe_sphere3d_active(&b));
}

TEST_F(Warp, SphereFastEqualsReference) {
  for (const auto& sz : {std::pair{1280, 720}, std::pair{1366, 768}}) {
    size(sz.first, sz.second);
    ASSERT_TRUE(pe_sphere_tables_init());
    const size_t n = static_cast<size_t>(sz.first) * sz.second;
    const auto in = pefx::random_frame(n, 15);
    std::vector<uint32_t> a(n, 1), c(n, 2);
    // Each form gets its own 512 x 512 scratch table, kept from one size and type to the next. The
    // tables are compared as well as the frames, so leftovers and entries that never reach a pixel
    // have to agree too.
    std::vector<int32_t> ra(512 * 512, 0), rc(512 * 512, 0);
    for (const int32_t s : {1, 2, 77, 254, 255})
      for (const uint8_t t : {uint8_t{0}, uint8_t{1}}) {
        pe_sphere_displace_ref(in.data(), a.data(), ra.data(), s, t);
        pe_sphere_displace_run(in.data(), c.data(), rc.data(), s, t);
        ASSERT_EQ(a, c) << sz.first << "x" << sz.second << " size " << s << " type " << int{t};
        ASSERT_EQ(ra, rc);
      }
  }
}

// ---- 3D PLANE ----

struct corner_case {
  int32_t w, h;
  float az, zoom;
  int32_t ox;
  int32_t sx[4], sy[4];
};

TEST_F(Warp, PlaneProjectedCorners) {
  // The rows fit a plane of half width 32 and half height 32 x h / w with the fraction dropped.
  // For 1366 x 768 that is 17.99, so 17; 17 / 32 x 683 = 362.8 around the middle row 384 gives 21
  // and 746 instead of the frame's edges.
  const corner_case cases[] = {
      {1280, 720, 0.0f, 1.0f, 0, {0, 1280, 1280, 0}, {0, 0, 720, 720}},
      {1280, 720, 0.0f, 0.5f, 0, {320, 960, 960, 320}, {180, 180, 540, 540}},
      {1280, 720, 0.0f, 1.0f, 100, {-100, 1180, 1180, -100}, {0, 0, 720, 720}},
      {1366, 768, 0.0f, 1.0f, 0, {0, 1366, 1366, 0}, {21, 21, 746, 746}},
      {1024, 600, 0.0f, 1.0f, 0, {0, 1024, 1024, 0}, {12, 12, 588, 588}},
  };
  for (const corner_case& c : cases) {
    size(c.w, c.h);
    int32_t sx[4], sy[4];
    pe_3dplane_project(0.0f, 0.0f, c.az, c.zoom, c.ox, 0, sx, sy);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(sx[k], c.sx[k]) << c.w << "x" << c.h << " corner " << k;
      EXPECT_EQ(sy[k], c.sy[k]) << c.w << "x" << c.h << " corner " << k;
    }
  }
  // Turned a quarter about z: standing on its short side, in some order.
  size(1280, 720);
  int32_t sx[4], sy[4];
  pe_3dplane_project(0.0f, 0.0f, 3.14159265f / 2, 1.0f, 0, 0, sx, sy);
  // The half width of 640 now runs up and down around row 360, giving -280 and 1000, and the half
  // height of 360 runs sideways around column 640, giving 280 and 1000. A pixel of tolerance
  // allows for float rounding of the angle.
  const int32_t want[4][2] = {{280, -280}, {1000, -280}, {1000, 1000}, {280, 1000}};
  for (const auto& wv : want) {
    bool found = false;
    for (int k = 0; k < 4; ++k) found |= std::abs(sx[k] - wv[0]) <= 1 && std::abs(sy[k] - wv[1]) <= 1;
    EXPECT_TRUE(found) << wv[0] << "," << wv[1];
  }
}

TEST_F(Warp, PlaneDrawsInsideItsRectangleOnly) {
  size(128, 72);  // 32 x 72 is a multiple of 128: corners on the frame's edges
  const auto in = busy_frame(128 * 72, 16);
  pe_settings b = block({"3dplane", "3dplane_scale,32"});
  const auto out = run(pe_plane3d_process, &b, in);
  // zoom 0.5: the rectangle spans columns 32..96 and rows 18..54; outside is cleared.
  for (int32_t y = 0; y < 72; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const uint32_t p = out[static_cast<size_t>(y) * 128 + x];
      // The rectangle's edge pixels may fall either way. Columns 31 to 33 and 95 to 97, and rows
      // 17 to 19 and 53 to 55, are therefore left unchecked.
      if (x < 31 || x > 97 || y < 17 || y > 55) {
        ASSERT_EQ(p, 0u) << x << "," << y;
      }
      if (x > 33 && x < 95 && y > 19 && y < 53) {
        ASSERT_NE(p, 0u) << x << "," << y;
      }
    }
  pe_settings full = block({"3dplane"});
  const auto all = run(pe_plane3d_process, &full, in);
  int32_t black = 0;
  for (const uint32_t p : all) black += p == 0;
  EXPECT_LT(black, 128 * 2 + 72 * 2);  // at most the last row and column uncovered
  // The middle of the picture stays in the middle.
  EXPECT_EQ(all[36 * 128 + 64] != 0, true);
}

TEST_F(Warp, PlaneAngleControlTouchesTheCopyOnly) {
  size(128, 72);
  const auto in = busy_frame(128 * 72, 17);
  pe_settings b = block({"3dplane", "3dplane_angle_gen,12", "3dplane_angle_control,q"});
  EXPECT_EQ(b.plane3d_angle_control, 2);
  const auto a = run(pe_plane3d_process, &b, in);
  pe_settings plain = block({"3dplane"});
  EXPECT_EQ(a, run(pe_plane3d_process, &plain, in));  // a pair code adds nothing
  // The block passed in keeps its angle after the run, so the control's changes do not add up from
  // frame to frame.
  EXPECT_EQ(b.plane3d_angle_z, 256);
}

// ---- start-up ----

TEST_F(Warp, StartupGatesAndMaps) {
  // The two smallest differences decide the lens gate: 440 x 439 with its spare row has exactly
  // the 193600 pixels needed, 440 x 438 has 193160 and is too small. The plane needs a frame at
  // least as wide as it is high, so 480 x 640 fails.
  struct gate_case {
    int32_t w, h;
    bool lens, plane;
  };
  for (const gate_case c : {gate_case{640, 480, true, true}, gate_case{480, 640, true, false},
                            gate_case{400, 300, false, true}, gate_case{440, 439, true, true},
                            gate_case{440, 438, false, true}}) {
    size(c.w, c.h);
    offset_entry_vectors v;
    set_entry(&v, 0, 0);
    std::fill(v.map.begin(), v.map.end(), -1);
    // The maps are spoiled with -1 so that the checks below can only pass if pe_warp_startup()
    // fills them itself, after size() and set_entry() have already done so.
    for (int s = 0; s < 4; ++s) {
      std::fill(lens_[s].begin(), lens_[s].end(), -1);
      std::fill(twirl_[s].begin(), twirl_[s].end(), -1);
    }
    // The same messages may be in the log from an earlier size, so only lines added after this
    // mark count.
    const int mark = log_count();
    pe_warp_startup();
    EXPECT_EQ(pe_fits_lens != 0, c.lens) << c.w << "x" << c.h;
    EXPECT_EQ(pe_fits_plane3d != 0, c.plane) << c.w << "x" << c.h;
    char line[96];
    std::snprintf(line, sizeof line, ". posteffects: LENS/TWIRL inactive at %dx%d", c.w, c.h);
    EXPECT_EQ(testsup::log_has_since(mark, line), !c.lens);
    std::snprintf(line, sizeof line, ". posteffects: 3D PLANE inactive at %dx%d", c.w, c.h);
    EXPECT_EQ(testsup::log_has_since(mark, line), !c.plane);
    // The entry's full-level map is built here: two all-zero pictures send every pixel to
    // offset 0.
    for (const int32_t o : v.map) ASSERT_EQ(o, 0);
    EXPECT_TRUE(pe_sphere_tables_ready());
    std::vector<int32_t> lens(pe_lens_pixels), twirl(pe_lens_pixels);
    // The level 64 maps are expected at every size, also where the lens is gated off.
    pe_lens_map_fill(lens.data(), 1.0);
    pe_twirl_map_fill(twirl.data(), 2.0);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(lens_[s], lens) << s;
      EXPECT_EQ(twirl_[s], twirl) << s;
      EXPECT_EQ(pe_lens_built[s], 64);
    }
    pe_sphere_tables_free();
  }
}
}  // namespace

namespace {
// The four warps on every stage of a started chain, ten frames of random pixels and settings
// at two frame shapes, with a generated offset entry: the sanitizers watch every access.
TEST(PeWarpRuns, TenFramesOnEveryStageAtTwoShapes) {
  if (!coltab) gfx_init();
  // The effects are picked by their place in the table, so reordering pe_effects would silently
  // run others here.
  const pe_effect* fx[] = {&pe_effects[6], &pe_effects[32], &pe_effects[39], &pe_effects[40]};
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{480, 640}}) {
    pefx::screen_guard screen(w, h);
    // Order matters: the frames are allocated for the size just set, and the chain is started on
    // them. The end of the loop goes the other way round, the chain first and then the frames.
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    const int32_t keep_count = pe_offset_entry_count;
    const pe_offset_entry keep = pe_offsets[0];
    offset_entry_vectors v;
    set_entry(&v, 0, 0);
    std::mt19937 rng(static_cast<uint32_t>(w));
    for (auto& p : v.p1) p = static_cast<uint8_t>(rng());
    for (auto& p : v.p2) p = static_cast<uint8_t>(rng());
    pe_offset_map_fill(v.p1.data(), v.p2.data(), w, h, 255, true, v.map.data(), 2);
    // A local copy of the pointer: an effect may swap it with a work frame, and the next round
    // then simply goes on with the buffer it got. The pool's own pointer does not change.
    uint32_t* frame = frame_pool.frame_main;
    const size_t n = static_cast<size_t>(w) * h;
    for (const pe_effect* e : fx)
      for (int32_t stage = 0; stage < 4; ++stage) {
        pe_settings b = pefx::defaults();
        const std::string lines[] = {
            rng() % 2 ? "lens," + std::to_string(rng() % 256) : "twirl," + std::to_string(rng() % 256),
            "offset," + std::to_string(rng() % 256), "offset_antialias," + std::to_string(rng() % 2),
            "offset_level_gen," + std::to_string(rng() % 7),
            "3dsphere," + std::to_string(rng() % 256) + (rng() % 2 ? ",dark" : ",light"),
            "3dsphere_size_gen," + std::to_string(rng() % 7), "3dplane",
            "3dplane_angle_x," + std::to_string(rng() % 512), "3dplane_angle_y," + std::to_string(rng() % 512),
            "3dplane_angle_z," + std::to_string(rng() % 512), "3dplane_scale," + std::to_string(rng() % 256),
            "3dplane_pos_x," + std::to_string(static_cast<int32_t>(rng() % 129) - 64),
            "3dplane_pos_y," + std::to_string(static_cast<int32_t>(rng() % 129) - 64),
            "3dplane_angle_gen," + std::to_string(rng() % 7)};
        for (const auto& l : lines) pe_parse_line(l.c_str(), &b, stage);
        // Every generator is switched on, so the random *_gen lines above really move their
        // settings from frame to frame.
        for (param_gen& g : b.pe_gen_set) {
          g.on = 1;
          g.sin = static_cast<int32_t>(rng() % 128);
        }
        input_record in{};
        for (int k = 0; k < 10; ++k) {
          pefx::noise_fill(frame, n, rng);
          // Mouse positions run from 300 before the frame to 299 past it, so the lens square is at
          // times cut off and at times, being 220 to a side, wholly outside.
          in.mouse_x = static_cast<int32_t>(rng() % (w + 600)) - 300;
          in.mouse_y = static_cast<int32_t>(rng() % (h + 600)) - 300;
          source_ctx c{};
          c.row = static_cast<uint8_t>(stage);
          c.params = &b;
          c.frame = &frame;
          c.input = &in;
          if (e->active(&b)) e->process(&c);
          ASSERT_NE(frame, nullptr) << e->label;
        }
      }
    // The entry still points into v, so it is put back before the chain is released and v goes out
    // of scope.
    pe_offsets[0] = keep;
    pe_offset_entry_count = keep_count;
    pe_release();
    frame_free_all();
  }
}
}  // namespace
