// The geometric effects: exact pixels on small frames, their fast kernels against the plain
// ones, the kaleidoscope's tile grid through a recording face drawer, and the flips and the
// Lanczos zoom against ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/model.h"
#include "gfx/scale.h"
#include "gfx/tga_writer.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/chain/pe_run.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"
#include "posteffects/kernels/kaleido.h"
#include "posteffects/kernels/tile_edges.h"
#include "posteffects/kernels/zoom_lanczos.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"
#include "tests/test_support.h"

namespace {
using frame = std::vector<uint32_t>;

frame random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  frame f(n);
  for (auto& p : f) p = rng();
  return f;
}

// Pixel (x, y) of a picture whose every pixel differs.
uint32_t unique_px(int32_t x, int32_t y) { return 0x80000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x); }

class PeGeom : public ::testing::Test {
 protected:
  void SetUp() override {
    w0_ = screen_width;
    h0_ = screen_height;
    if (!coltab) gfx_init();
  }
  void TearDown() override {
    if (started_) {
      pe_release();
      frame_free_all();
    }
    screen_width = w0_;
    screen_height = h0_;
  }
  // The chain at w x h with stage 0's defaults (SHIFT's pair code off, so it stays quiet).
  void start(int32_t w, int32_t h) {
    if (started_) {
      pe_release();
      frame_free_all();
    }
    screen_width = w;
    screen_height = h;
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    defaults();
    cur_ = frame_pool.frame_main;
    started_ = true;
  }
  // Stage 0's defaults again on the running chain.
  void defaults() {
    source_ctx c{};
    pe_proc(SRC_MSG_RESET, &c);
    std::memcpy(&block_, &pe_live_block, sizeof block_);
    block_.pos_gen = 0;
  }
  void lines(std::initializer_list<const char*> ls) {
    for (const char* l : ls) pe_parse_line(l, &block_, 0);
  }
  size_t px() const { return static_cast<size_t>(screen_width) * screen_height; }
  // `frames` renders, each of `in`; the last result.
  // The frame pointer carries over, as a stage's does: the exchanges move it between frames.
  frame run(const frame& in, int32_t frames = 1) {
    render(in, frames);
    return frame(last_, last_ + px());
  }
  // The same renders without the copy of the result (large frames whose pixels are not read).
  void render(const frame& in, int32_t frames = 1) {
    uint32_t*& f = cur_;
    for (int32_t k = 0; k < frames; ++k) {
      std::memcpy(f, in.data(), px() * 4);
      source_ctx r{};
      r.params = &block_;
      r.frame = &f;
      r.chain_next = -1;
      pe_proc(SRC_MSG_RENDER, &r);
    }
    last_ = f;
  }
  frame unique_frame() const {
    frame f(px());
    for (int32_t y = 0; y < screen_height; ++y)
      for (int32_t x = 0; x < screen_width; ++x) f[static_cast<size_t>(y) * screen_width + x] = unique_px(x, y);
    return f;
  }
  uint32_t at(const frame& f, int32_t x, int32_t y) const { return f[static_cast<size_t>(y) * screen_width + x]; }

  pe_settings block_{};
  uint32_t* last_ = nullptr;
  uint32_t* cur_ = nullptr;
  bool started_ = false;
  int32_t w0_ = 0, h0_ = 0;
};

// ---- fast kernels against the plain ones ----

TEST_F(PeGeom, FastKernelsEqualReferenceOnRandomFrames) {
  struct sz {
    int32_t w, h;
  };
  for (const sz s : {sz{1280, 720}, sz{1366, 768}, sz{9, 7}, sz{1, 1}}) {
    screen_width = s.w;
    screen_height = s.h;
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const frame in = random_frame(n, static_cast<uint32_t>(n));
    {
      frame a = in, b = in;
      pe_flip_rows(a.data(), s.w, s.h);
      pe_flip_rows_ref(b.data(), s.w, s.h);
      ASSERT_EQ(a, b) << "flip " << s.w;
    }
    for (const int32_t p : {0, s.w / 3, s.w - 1}) {
      frame a(n, 1), b(n, 2);
      pe_zoom2x_double(a.data(), in.data(), s.w, s.h, p / 2, (p * s.h / s.w) / 2);
      pe_zoom2x_double_ref(b.data(), in.data(), s.w, s.h, p / 2, (p * s.h / s.w) / 2);
      ASSERT_EQ(a, b) << "double " << s.w << " at " << p;
      for (int32_t step = 1; step <= 7; step += 3) {
        pe_zoom2x_window(a.data(), in.data(), s.w, s.h, step, p, p * s.h / s.w);
        pe_zoom2x_window_ref(b.data(), in.data(), s.w, s.h, step, p, p * s.h / s.w);
        ASSERT_EQ(a, b) << "window " << s.w << " step " << step;
      }
    }
    for (const int32_t b : {0, 1, 100, s.w / 2}) {
      std::vector<int32_t> map(n);
      pe_zoom_map_build(map.data(), s.w, s.h, b);
      frame a(n, 1), r(n, 2);
      pe_zoom_map_apply(a.data(), in.data(), map.data(), s.w, s.h);
      mix_remap_frame_ref(in.data(), static_cast<int64_t>(n), r.data(), map.data());
      ASSERT_EQ(a, r) << "zoom map " << s.w << " b " << b;
    }
    const int32_t small = s.w < s.h ? s.w : s.h;
    for (const int32_t t : {1, 2, 17, 255, small}) {
      if (t > small) continue;
      frame a = in, b = in;
      pe_tile_edges(a.data(), t);
      pe_tile_edges_ref(b.data(), t);
      ASSERT_EQ(a, b) << "tile " << s.w << " n " << t;
    }
  }
}

// ---- FLIP and MIRROR ----

TEST_F(PeGeom, BothFlipsTurnByHalfAndMirrorsKeepTheAxisPixel) {
  start(7, 5);
  const frame in = unique_frame();
  lines({"flip_hor", "flip_ver"});
  const frame out = run(in);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(at(out, x, y), unique_px(6 - x, 4 - y));

  struct mirror_case {
    int32_t w;
    int32_t first_written, last_source;
  };
  // 640: pixels 321..639 take 320..2; 641: pixels 321..640 take 320..1.
  for (const mirror_case m : {mirror_case{640, 321, 2}, mirror_case{641, 321, 1}}) {
    frame r(static_cast<size_t>(m.w));
    for (int32_t x = 0; x < m.w; ++x) r[static_cast<size_t>(x)] = unique_px(x, 0);
    pe_mirror_right(r.data(), m.w, 1);
    EXPECT_EQ(r[320], unique_px(320, 0));
    EXPECT_EQ(r[319], unique_px(319, 0));
    for (int32_t x = m.first_written; x < m.w; ++x) ASSERT_EQ(r[static_cast<size_t>(x)], unique_px(641 - x, 0)) << m.w << " " << x;
    EXPECT_EQ(r[static_cast<size_t>(m.w - 1)], unique_px(m.last_source, 0));
  }

  start(6, 5);
  lines({"mirror_ver"});
  const frame in2 = unique_frame();
  const frame v = run(in2);
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(at(v, x, 4), unique_px(x, 0));
    EXPECT_EQ(at(v, x, 3), unique_px(x, 1));
    EXPECT_EQ(at(v, x, 2), unique_px(x, 2));  // the middle row of an odd height stays
  }
}

TEST_F(PeGeom, FlipAndMirrorTransitionsBlendTowardsTheReceivedFrame) {
  start(8, 4);
  frame in(32);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint32_t>(i * 0x01070B0Du + 0x10203040u);
  struct delux_case {
    uint8_t state;
    int32_t percent, level;
  };
  for (const delux_case d : {delux_case{1, 64, 64}, delux_case{2, 64, 191}, delux_case{2, 0, 255}}) {
    std::memcpy(&block_, &pe_live_block, sizeof block_);
    block_.pos_gen = 0;
    lines({"flip_hor"});
    block_.delux_flip_hor = d.state;
    block_.delux_percent = d.percent;
    frame expect = in;
    pe_flip_rows_ref(expect.data(), 8, 4);
    mix_blend_frames_ref(expect.data(), in.data(), d.level, 32);
    EXPECT_EQ(run(in), expect) << int(d.state) << " " << d.percent;

    // The same transition byte drives MIRROR's vertical switch.
    std::memcpy(&block_, &pe_live_block, sizeof block_);
    block_.pos_gen = 0;
    lines({"mirror_ver"});
    block_.delux_mirror_ver = d.state;
    block_.delux_percent = d.percent;
    expect = in;
    pe_mirror_bottom(expect.data(), 8, 4);
    mix_blend_frames_ref(expect.data(), in.data(), d.level, 32);
    EXPECT_EQ(run(in), expect);
  }
}

TEST_F(PeGeom, MirrorSmoothSeams) {
  start(300, 400);
  frame in(px());
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 300; ++x)
      in[static_cast<size_t>(y) * 300 + x] = 0xAB000000u | static_cast<uint32_t>(y & 255) << 8 | static_cast<uint32_t>(x & 255);
  lines({"mirror_hor_cross"});
  const frame h = run(in);
  const int32_t m = 22;  // (300 - 256) / 2
  for (int32_t y : {0, 200}) {
    for (int32_t x = 0; x < m; ++x) {
      ASSERT_EQ(at(h, x, y), at(in, x, y));
      ASSERT_EQ(at(h, 299 - x, y), at(in, x, y));
    }
    EXPECT_EQ(at(h, m, y), at(in, m, y));  // weight 0 at the band's start
    // t = 2: weight 1 of the partner at W - m - 2 = 276.
    const uint32_t b = coltab[126 * 256 + ((m + 2) & 255)] + coltab[1 * 256 + (276 & 255)];
    const uint32_t g = coltab[126 * 256 + (y & 255)] + coltab[1 * 256 + (y & 255)];
    EXPECT_EQ(at(h, m + 2, y), 0xAB000000u | (g & 255) << 8 | (b & 255));
  }
  // At H = 480 the band (rows 112..367) meets its partners symmetrically.
  start(300, 480);
  frame in2(px());
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 300; ++x)
      in2[static_cast<size_t>(y) * 300 + x] = 0xAB000000u | static_cast<uint32_t>((y * 3) & 255) << 8 | static_cast<uint32_t>(x & 255);
  lines({"mirror_ver_cross"});
  const frame v = run(in2);
  for (int32_t x : {0, 150, 299}) {
    EXPECT_EQ(at(v, x, 479), at(in2, x, 0));
    EXPECT_EQ(at(v, x, 368), at(in2, x, 111));
    EXPECT_EQ(at(v, x, 112), at(in2, x, 112));  // weight 0, and the last partner at weight 127
    EXPECT_EQ(at(v, x, 367), at(in2, x, 112));
    for (int32_t y = 0; y < 240; ++y) ASSERT_EQ(at(v, x, y), at(v, x, 479 - y)) << y;
  }
}

// ---- ZOOM2X and ZOOM ----

TEST_F(PeGeom, Zoom2xReversesBeforeStepEightAndDoublesTheQuarter) {
  start(9, 7);  // odd both ways
  const frame in = unique_frame();
  lines({"zoom2x_mouse,off", "zoom2x_pos_x,0", "zoom2x_pos_y,0", "zoom2x"});
  run(in, 3);
  EXPECT_EQ(block_.zoom2x_step, 3);
  lines({"zoom2x,off"});
  for (int32_t expect = 2; expect >= 0; --expect) {
    run(in);
    EXPECT_EQ(block_.zoom2x_step, expect);
  }
  EXPECT_FALSE(pe_zoom2x_active(&block_));
  EXPECT_EQ(run(in), in);

  lines({"zoom2x"});
  const frame out = run(in, 8);
  ASSERT_EQ(block_.zoom2x_step, 8);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(out, x, y), unique_px(x / 2, y / 2)) << x << "," << y;
  // The last column and row of an odd frame show the input there.
  for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(at(out, 8, y), unique_px(8, y));
  for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(at(out, x, 6), unique_px(x, 6));
}

// Steps 4 and 7 at 16 x 8 around the point (6, 2), worked out by hand: px 3, py 1; step 4
// shows columns 1..14 and rows 0..7 of the frame (dx 13/16, dy 7/8), step 7 columns 2..13.
TEST_F(PeGeom, Zoom2xStepsShowTheirWindow) {
  start(16, 8);
  const frame in = unique_frame();
  lines({"zoom2x_mouse,off", "zoom2x_pos_x,6", "zoom2x_pos_y,2", "zoom2x"});
  struct window_case {
    int32_t frames;
    int32_t cols[16];
  };
  const window_case cases[] = {
      {4, {1, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13}},
      {3, {2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 12}},
  };
  constexpr int32_t rows[8] = {0, 0, 1, 2, 3, 4, 5, 6};
  int32_t step = 0;
  for (const window_case& c : cases) {
    const frame out = run(in, c.frames);
    step += c.frames;
    ASSERT_EQ(block_.zoom2x_step, step);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x)
        ASSERT_EQ(at(out, x, y), unique_px(c.cols[x], rows[y])) << "step " << step << " at " << x << "," << y;
  }
}

TEST_F(PeGeom, Zoom2xFollowsTheMouseInsideTheFrame) {
  start(16, 8);
  lines({"zoom2x"});
  input_record in{};
  struct mouse_case {
    int32_t mx, my, want_x, want_y;
  };
  for (const mouse_case m : {mouse_case{5, 3, 5, 3}, mouse_case{1000, -4, 15, 0}}) {
    in.mouse_x = m.mx;
    in.mouse_y = m.my;
    uint32_t*& f = cur_;
    source_ctx r{};
    r.params = &block_;
    r.frame = &f;
    r.input = &in;
    r.chain_next = -1;
    pe_proc(SRC_MSG_RENDER, &r);
    EXPECT_EQ(block_.zoom2x_pos_x, m.want_x);
    EXPECT_EQ(block_.zoom2x_pos_y, m.want_y);
  }
}

TEST_F(PeGeom, DefaultZoomIsOnButInactiveUntilItHasASize) {
  start(16, 8);
  EXPECT_TRUE(block_.zoom);
  EXPECT_FALSE(pe_zoom_active(&block_));
  lines({"zoom_size,1"});
  EXPECT_TRUE(pe_zoom_active(&block_));
}

TEST_F(PeGeom, ZoomAtHalfWidthShowsOnePixelWhateverTheStoredSize) {
  for (const char* line : {"zoom,8", "zoom,640", "zoom_size,640"}) {
    start(16, 8);
    lines({"zoom", line});
    const frame out = run(unique_frame());
    for (uint32_t p : out) ASSERT_EQ(p, unique_px(8, 4)) << line;
  }
  // A pair code on a single value adds nothing: the stored size is used.
  start(16, 8);
  lines({"zoom,4"});
  const frame plain = run(unique_frame());
  lines({"zoom_size_gen,12"});
  EXPECT_EQ(run(unique_frame()), plain);
  EXPECT_EQ(at(plain, 0, 0), unique_px(4, 2));  // margin 4 across, 4 x 8 / 16 = 2 down
}

TEST_F(PeGeom, LanczosMarginStopsFiveShortOfHalfTheWidth) {
  screen_width = 1280;
  screen_height = 720;
  struct margin_case {
    int32_t b, used;
  };
  for (const margin_case m : {margin_case{100, 100}, margin_case{634, 634}, margin_case{635, 635},
                              margin_case{636, 635}, margin_case{640, 635}}) {
    int32_t x, y, w, h;
    ASSERT_TRUE(pe_zoom_lanczos_rect(m.b, &x, &y, &w, &h));
    EXPECT_EQ(x, m.used);
    EXPECT_EQ(w, 1280 - 2 * m.used);
  }
  int32_t x, y, w, h;
  ASSERT_TRUE(pe_zoom_lanczos_rect(100, &x, &y, &w, &h));
  EXPECT_EQ(y, 56);
  EXPECT_EQ(h, 608);  // 607.5 rounded up
  // A flat picture stays exactly flat.
  frame src(1280 * 720, 0x7F3A80C1u), dst(1280 * 720, 0);
  ASSERT_TRUE(pe_zoom_lanczos(dst.data(), src.data(), 640));
  EXPECT_EQ(dst, src);
}

TEST_F(PeGeom, LanczosFastEqualsReferenceOnRandomFrames) {
  struct resize_case {
    int32_t w, h;           // source frame
    int32_t sx, sy, sw, sh;  // rectangle
    int32_t dw, dh;         // destination
  };
  for (const resize_case c : {resize_case{1280, 720, 100, 56, 1080, 608, 1280, 720},
                              resize_case{1366, 768, 0, 0, 1366, 768, 1366, 768},
                              resize_case{1366, 768, 3, 5, 1361, 760, 333, 200},
                              resize_case{16, 8, 6, 2, 3, 2, 17, 9},
                              resize_case{1280, 720, 1, 0, 1278, 720, 1280, 720},
                              resize_case{37, 11, 0, 0, 37, 11, 61, 7}}) {
    const frame src = random_frame(static_cast<size_t>(c.w) * c.h, static_cast<uint32_t>(c.dw));
    frame a(static_cast<size_t>(c.dw) * c.dh, 1), b(a.size(), 2);
    ASSERT_TRUE(pe_lanczos_resize(a.data(), c.dw, c.dh, src.data(), c.w, c.sx, c.sy, c.sw, c.sh));
    ASSERT_TRUE(pe_lanczos_resize_ref(b.data(), c.dw, c.dh, src.data(), c.w, c.sx, c.sy, c.sw, c.sh));
    ASSERT_EQ(a, b) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh;
  }
  // A rectangle leaving the rows is refused and leaves the destination alone.
  frame src(64, 0), dst(64, 7);
  EXPECT_FALSE(pe_lanczos_resize(dst.data(), 8, 8, src.data(), 8, 4, 0, 5, 8));
  EXPECT_EQ(dst, frame(64, 7));
}

// ---- TILE ----

TEST_F(PeGeom, TileEdgeCases) {
  screen_width = 4;
  screen_height = 3;
  struct pair_case {
    uint8_t left, right, new_left, new_right;
  };
  for (const pair_case c : {pair_case{200, 100, 198, 199}, pair_case{255, 0, 253, 254}}) {
    frame f(12, 0x5A000000u);
    f[4] = 0x5A000000u | c.left;
    f[7] = 0x77000000u | c.right;
    pe_tile_edges(f.data(), 1);
    EXPECT_EQ(f[4], 0x5A000000u | c.new_left);
    EXPECT_EQ(f[7], 0x77000000u | c.new_right);
  }
  // n = 2 leaves the inner rectangle and every fourth byte alone.
  screen_width = 6;
  screen_height = 6;
  const frame in = random_frame(36, 5);
  frame f = in;
  pe_tile_edges(f.data(), 2);
  for (int32_t i = 0; i < 36; ++i) {
    EXPECT_EQ(f[static_cast<size_t>(i)] >> 24, in[static_cast<size_t>(i)] >> 24);
    const int32_t x = i % 6, y = i / 6;
    if (x >= 2 && x <= 3 && y >= 2 && y <= 3) {
      EXPECT_EQ(f[static_cast<size_t>(i)], in[static_cast<size_t>(i)]);
    }
  }
}

TEST_F(PeGeom, Tile255On480RowsBlendsTheOverlapTwice) {
  start(600, 480);
  frame in(px());
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 600; ++x) in[static_cast<size_t>(y) * 600 + x] = static_cast<uint32_t>((y * 7 + x) & 255);
  lines({"tile,255"});
  const frame out = run(in);
  // Column 300 lies in neither column strip: only the row pass, in its order, reaches it.
  const uint32_t k = 255u * 65536u, step = k / 255u;
  std::vector<uint32_t> col(480);
  for (int32_t y = 0; y < 480; ++y) col[static_cast<size_t>(y)] = at(in, 300, y);
  std::vector<int32_t> touched(480, 0);
  for (uint32_t j = 0; j < 255; ++j) {
    const uint32_t a = k - j * step, b = j * step;
    uint32_t& t = col[j];
    uint32_t& d = col[479 - j];
    t = (t * b + d * a) >> 24;
    d = (t * a + d * b) >> 24;
    ++touched[j];
    ++touched[479 - j];
  }
  for (int32_t y = 0; y < 480; ++y) {
    ASSERT_EQ(at(out, 300, y), col[static_cast<size_t>(y)]) << y;
    ASSERT_EQ(touched[static_cast<size_t>(y)], y >= 225 && y <= 254 ? 2 : 1) << y;
  }
  // Sizes above min(W, H) - 1 are clamped.
  start(40, 20);
  lines({"tile,255"});
  frame small = random_frame(px(), 3), expect = small;
  screen_width = 40;
  screen_height = 20;
  pe_tile_edges_ref(expect.data(), 19);
  EXPECT_EQ(run(small), expect);
}

// ---- SHIFT, STRETCH, ROTATE 90 ----

TEST_F(PeGeom, ShiftMovesRightAndUpWithWrap) {
  start(8, 4);
  const frame in = unique_frame();
  lines({"pos_gen,12"});
  EXPECT_TRUE(pe_shift_active(&block_));
  EXPECT_EQ(run(in), in);  // generators at 0: nothing moves
  lines({"pos_gen,0", "pos_x,3", "pos_y,1"});
  const frame out = run(in);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(out, x, y), unique_px((x + 5) % 8, (y + 1) % 4));
}

TEST_F(PeGeom, StretchLevel64NarrowsWithBlackBars) {
  start(320, 16);
  frame in(px());
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 320; ++x) in[static_cast<size_t>(y) * 320 + x] = 0xFF000000u | static_cast<uint32_t>(x + 1);
  lines({"stretch,64,hor"});
  const frame out = run(in);
  for (int32_t y = 1; y < 15; ++y) {
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(at(out, x, y), 0u) << x;
    for (int32_t x = 257; x < 320; ++x) ASSERT_EQ(at(out, x, y), 0u) << x;
    EXPECT_EQ(at(out, 64, y), 0xFF000001u);
    for (int32_t x = 65; x < 255; ++x) ASSERT_GE(at(out, x, y), at(out, x - 1, y)) << x;
  }
}

TEST_F(PeGeom, Rotate90At640x480) {
  start(640, 480);
  const frame in = unique_frame();
  block_.rotate_90 = 1;
  for (uint8_t dir : {0, 1}) {
    block_.rotate_90_dir = dir;
    const frame out = run(in);
    for (int32_t y = 0; y < 480; y += 7) {
      for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(at(out, x, y), 0u);
      for (int32_t x = 560; x < 640; ++x) ASSERT_EQ(at(out, x, y), 0u);
    }
    for (int32_t k = 0; k < 480; k += 13)
      for (int32_t m = 0; m < 480; m += 11) {
        const uint32_t src = unique_px(80 + m, 479 - k);
        if (dir == 0) ASSERT_EQ(at(out, 80 + k, m), src);
        else ASSERT_EQ(at(out, 80 + 479 - k, 479 - m), src);
      }
  }
  // The stretched form reaches row W/2 + 18: fine at 640 x 480. The turned square (worked
  // out here, black beside it) is read from (20, 20), 640 wide and 320 rows high with rows of
  // 640, and resampled over the frame; the fourth bytes stay the input's.
  block_.rotate_90_stretch = 1;
  EXPECT_TRUE(pe_rotate90_active(&block_));
  const frame s = run(in);
  frame turned(static_cast<size_t>(640) * 481, 0);
  for (int32_t k = 0; k < 480; ++k)
    for (int32_t m = 0; m < 480; ++m) turned[static_cast<size_t>(479 - m) * 640 + 80 + 479 - k] = unique_px(80 + m, 479 - k);
  frame want = in;
  gfx_scale_bilinear_ref(want.data(), 640, 480, turned.data() + 20 * 640 + 20, 640, 320, 640, 640);
  ASSERT_EQ(s, want);
  // Spot checks: the top left samples the black margin, the top row's middle the square.
  EXPECT_EQ(at(s, 0, 0), 0x80000000u);
  EXPECT_EQ(at(s, 320, 0) & 0xFF000000u, 0x80000000u);
  EXPECT_NE(at(s, 320, 0) & 0x00FFFFFFu, 0u);
}

TEST_F(PeGeom, SizeLimitsKeepEffectsInactiveAndLogOnce) {
  struct limit_case {
    int32_t w, h;
    bool rotate, rotate_stretch, smooth, kaleido;
  };
  for (const limit_case c : {limit_case{640, 480, true, true, true, true},
                             limit_case{480, 640, false, false, true, true},
                             limit_case{1280, 600, true, false, true, true},
                             limit_case{255, 400, false, false, false, true},
                             limit_case{400, 367, true, true, false, true},
                             limit_case{40, 31, true, false, false, false}}) {
    const int mark = log_count();
    start(c.w, c.h);
    pe_settings b = block_;
    b.rotate_90 = 1;
    b.mirror_hor_cross = 1;
    b.kaleido = 1;
    EXPECT_EQ(pe_rotate90_active(&b), c.rotate) << c.w << "x" << c.h;
    b.rotate_90_stretch = 1;
    EXPECT_EQ(pe_rotate90_active(&b), c.rotate_stretch) << c.w << "x" << c.h;
    EXPECT_EQ(pe_mirror_smooth_active(&b), c.smooth) << c.w << "x" << c.h;
    EXPECT_EQ(pe_kaleido_active(&b), c.kaleido) << c.w << "x" << c.h;
    char line[96];
    std::snprintf(line, sizeof line, ". posteffects: MIRROR SMOOTH inactive at %dx%d", c.w, c.h);
    EXPECT_EQ(testsup::log_has_since(mark, line), !c.smooth);
    std::snprintf(line, sizeof line, ". posteffects: ROTATE 90 inactive at %dx%d", c.w, c.h);
    EXPECT_EQ(testsup::log_has_since(mark, line), !c.rotate);
  }
}

// ---- KALEIDO ----

struct drawn_face {
  int32_t sx[3], sy[3];
  float u[3], v[3];
};
std::vector<drawn_face> drawn;
void record_face(uint32_t*, int32_t, face* f) {
  drawn_face d{};
  const vertex* vs[3] = {f->a, f->b, f->c};
  for (int i = 0; i < 3; ++i) {
    d.sx[i] = vs[i]->sx;
    d.sy[i] = vs[i]->sy;
    d.u[i] = vs[i]->u;
    d.v[i] = vs[i]->v;
  }
  drawn.push_back(d);
}

// Distinct values in order of first appearance.
std::vector<int32_t> distinct(const std::vector<int32_t>& v) {
  std::vector<int32_t> out;
  for (int32_t x : v)
    if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
  return out;
}

TEST_F(PeGeom, KaleidoTileOriginsThroughARecordingDrawer) {
  screen_width = 1280;
  screen_height = 720;
  frame pixels(1280 * 720, 0);
  image src{};
  src.kind = 2;
  src.width = 1280;
  src.height = 720;
  src.pixels = reinterpret_cast<uint8_t*>(pixels.data());
  frame dst(1280 * 721, 0);

  struct v1_case {
    int32_t size, pos_x, pos_y;
    int32_t row0, row_step, rows, col0, col_step, cols;
  };
  // Origin of a v1 tile: the centre vertex, corner b of its second face.
  for (const v1_case c : {v1_case{256, 0, 0, -329, 220, 6, -384, 256, 8},
                          v1_case{256, 64, 64, -439, 220, 6, -512, 256, 8},
                          v1_case{301, 0, 0, 0, 0, 0, 0, 300, 0}}) {
    drawn.clear();
    pe_kaleido_v1(dst.data(), 0, &src, c.size, c.pos_x, c.pos_y, 0, record_face);
    ASSERT_EQ(drawn.size() % 8, 0u);
    std::vector<int32_t> xs, ys;
    for (size_t t = 0; t < drawn.size(); t += 8) {
      xs.push_back(drawn[t + 1].sx[1]);
      ys.push_back(drawn[t + 1].sy[1]);
    }
    const auto cols = distinct(xs), rows = distinct(ys);
    for (size_t i = 1; i < cols.size(); ++i) EXPECT_EQ(cols[i] - cols[i - 1], c.col_step) << c.size;
    if (c.rows == 0) continue;
    ASSERT_EQ(static_cast<int32_t>(rows.size()), c.rows);
    ASSERT_EQ(static_cast<int32_t>(cols.size()), c.cols);
    for (int32_t i = 0; i < c.rows; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)], c.row0 + i * c.row_step);
    for (int32_t i = 0; i < c.cols; ++i) EXPECT_EQ(cols[static_cast<size_t>(i)], c.col0 + i * c.col_step);
    // Corner 1 of face 3 (vertex 5, model x = 1): right of the origin in the first column
    // (counter 3), left of it in the second.
    EXPECT_EQ(drawn[2].sx[1] - drawn[1].sx[1], 128);
    EXPECT_EQ(drawn[8 + 2].sx[1] - drawn[8 + 1].sx[1], -128);
  }
  // v2: rows from -640 in steps of 320 to 1280, the first (counter 3) variant B shifted by
  // half; columns from -512. Corner b of the first face is vertex 1 (model (0, -1)).
  struct v2_case {
    int32_t pos_y, row0;
  };
  for (const v2_case c : {v2_case{0, -640}, v2_case{64, -768}}) {
    drawn.clear();
    pe_kaleido_v2(dst.data(), 0, &src, 256, 0, c.pos_y, 0, record_face);
    ASSERT_EQ(drawn.size() % 6, 0u);
    std::vector<int32_t> ys, first_row_x;
    for (size_t t = 0; t < drawn.size(); t += 6) {
      ys.push_back(drawn[t].sy[1] + 128);
      if (drawn[t].sy[1] + 128 == c.row0) first_row_x.push_back(drawn[t].sx[1]);
    }
    const auto rows = distinct(ys);
    ASSERT_EQ(rows.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i], c.row0 + static_cast<int32_t>(i) * 320);
    ASSERT_FALSE(first_row_x.empty());
    EXPECT_EQ(first_row_x[0], -512 + 128);
    EXPECT_EQ(first_row_x[1], -256 + 128);
    // Variant B: corner a of the first face is texture point N.
    EXPECT_FLOAT_EQ(drawn[0].u[0], 0.5f);
    EXPECT_LT(drawn[0].v[0], 0.5f);
  }
  // rot 64 turns the pattern a half turn about (W/2, H/2): every corner lands opposite its
  // unturned place (within the truncation of one pixel).
  for (auto kernel : {pe_kaleido_v1, pe_kaleido_v2}) {
    drawn.clear();
    kernel(dst.data(), 0, &src, 200, 17, -9, 0, record_face);
    const std::vector<drawn_face> straight = drawn;
    drawn.clear();
    kernel(dst.data(), 0, &src, 200, 17, -9, 64, record_face);
    ASSERT_EQ(drawn.size(), straight.size());
    for (size_t i = 0; i < drawn.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        ASSERT_NEAR(drawn[i].sx[k], 1280 - straight[i].sx[k], 1) << i;
        ASSERT_NEAR(drawn[i].sy[k], 720 - straight[i].sy[k], 1) << i;
      }
  }
  // At size H the texture points N and S of v2 reach the first and last source rows.
  drawn.clear();
  pe_kaleido_v2(dst.data(), 0, &src, 720, 0, 0, 0, record_face);
  float vmin = 1, vmax = 0;
  for (const auto& f : drawn)
    for (float v : f.v) vmin = std::min(vmin, v), vmax = std::max(vmax, v);
  EXPECT_FLOAT_EQ(vmin, 0.0f);
  EXPECT_FLOAT_EQ(vmax, 1.0f);
}

TEST_F(PeGeom, KaleidoLeavesTheInputWhereNoTileReaches) {
  start(1280, 720);
  frame in(px());
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  std::fill(pe_work_frame(0), pe_work_frame(0) + px(), 0xDEADBEEFu);
  lines({"kaleido,256,v1", "kaleido_rot,32"});
  const frame out = run(in);
  // A quarter turn leaves about the 118 leftmost columns uncovered.
  for (int32_t y = 0; y < 720; y += 37)
    for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(at(out, x, y), at(in, x, y)) << x << "," << y;
  EXPECT_NE(out, in);
  // On a frame higher than wide the size is held to the width.
  start(480, 640);
  lines({"kaleido,640,v2"});
  frame tall = random_frame(px(), 9);
  EXPECT_EQ(block_.kaleido_size, 640);
  run(tall, 2);
}

// ---- every effect, several frames, two odd sizes ----

TEST_F(PeGeom, EveryEffectRunsAtWideAndTallSizes) {
  const std::vector<std::vector<const char*>> sets = {
      {"flip_hor", "flip_ver"},
      {"mirror_hor", "mirror_ver"},
      {"mirror_hor_cross", "mirror_ver_cross"},
      {"zoom2x_mouse,off", "zoom2x_pos_x,479", "zoom2x_pos_y,639", "zoom2x"},
      {"zoom,100"},
      {"zoom,640", "zoom_aa"},
      {"tile,255"},
      {"pos_x,17", "pos_y,5", "shift_x,-64", "shift_y,33"},
      {"stretch,200,skew_ver"},
      {"stretch,0,ver"},
      {"stretch,255,skew_hor"},
      {"kaleido,32,v1", "kaleido_rot,-13", "kaleido_pos_x,64"},
      {"kaleido,700,v2", "kaleido_rot,64", "kaleido_pos_y,-64"},
      {"rotate"},
  };
  for (const auto& size : {std::pair<int32_t, int32_t>{1366, 768}, std::pair<int32_t, int32_t>{480, 640}}) {
    // One start per size (its allocations are most of the time); each set from the defaults.
    start(size.first, size.second);
    for (const auto& set : sets) {
      defaults();
      for (const char* l : set) pe_parse_line(l, &block_, 0);
      if (std::string(set[0]) == "rotate") block_.rotate_90 = block_.rotate_90_stretch = 1;
      const frame in = random_frame(px(), static_cast<uint32_t>(set.size()));
      for (int32_t k = 0; k < 10; ++k) {
        source_ctx t{};
        t.params = &block_;
        t.time_step = 20;
        pe_proc(SRC_MSG_TICK, &t);
        render(in);
      }
    }
  }
}

// ---- against ImageMagick ----

// ImageMagick and ffmpeg present (logged once per test when not).
bool have_imagemagick() {
  int st = 0;
  testsup::run_command("command -v convert && command -v compare && command -v ffmpeg", &st);
  if (st != 0) log_msg("pe_geom: ImageMagick or ffmpeg missing, comparison skipped");
  return st == 0;
}

// A smooth 1280 x 720 picture, written with the project's writer and turned into in.png in the
// current folder.
void write_smooth_picture(const std::string& dir) {
  frame f(1280 * 720);
  for (int32_t y = 0; y < 720; ++y)
    for (int32_t x = 0; x < 1280; ++x) {
      const double r = 128 + 100 * std::sin(x / 97.0 + y / 151.0);
      const double g = 128 + 90 * std::cos(x / 203.0 - y / 71.0);
      const double b = 128 + 110 * std::sin((x + y) / 131.0);
      f[static_cast<size_t>(y) * 1280 + x] = 0xFF000000u | static_cast<uint32_t>(r) << 16 |
                                              static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
  ASSERT_EQ(tga_save((dir + "/smooth.tga").c_str(), reinterpret_cast<const uint8_t*>(f.data()), 1280, 720, 2, false), 0);
  int st = 0;
  testsup::run_command("ffmpeg -loglevel error -y -i smooth.tga in.png", &st);
  ASSERT_EQ(st, 0);
}

// The chain over in.png with `lines`, then ImageMagick's `op` on in.png and its compare metric
// between the two.
std::string chain_against(const std::string& dir, const char* const* lines_, int32_t n, int32_t frames,
                          const std::string& op, const char* metric) {
  const std::string in = dir + "/in.png", out = dir + "/out.tga";
  EXPECT_EQ(pe_run(in.c_str(), lines_, n, frames, out.c_str()), 0);
  int st = 0;
  testsup::run_command("convert in.png " + op + " ref.png", &st);
  EXPECT_EQ(st, 0) << op;
  testsup::run_command("rm -f out.png; ffmpeg -loglevel error -i out.tga out.png", &st);
  return testsup::run_command(std::string("compare -metric ") + metric + " out.png ref.png null: 2>&1", &st);
}

TEST_F(PeGeom, FlipsMatchImageMagick) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick or ffmpeg missing";
  testsup::ScratchDir dir;
  write_smooth_picture(dir.path());
  const char* both[] = {"pos_gen,0", "flip_hor", "flip_ver"};
  EXPECT_EQ(chain_against(dir.path(), both, 3, 2, "-rotate 180", "AE"), "0");
  const char* hor[] = {"pos_gen,0", "flip_hor"};
  EXPECT_EQ(chain_against(dir.path(), hor, 2, 2, "-flop", "AE"), "0");
}

TEST_F(PeGeom, LanczosZoomMatchesImageMagickResize) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick or ffmpeg missing";
  testsup::ScratchDir dir;
  write_smooth_picture(dir.path());
  const char* zoom[] = {"pos_gen,0", "zoom,100", "zoom_aa"};
  const std::string psnr = chain_against(dir.path(), zoom, 3, 1,
                                         "-crop 1080x608+100+56 +repage -filter Lanczos -resize 1280x720!", "PSNR");
  RecordProperty("psnr_db", psnr);
  // Above the 50.2 dB the nearest map reaches against the same resize.
  EXPECT_GE(std::atof(psnr.c_str()), 50.8) << psnr;
}
}  // namespace
