// genetron at 1280 x 720 with screen-size pictures: the sample grid, an all-zero map, a row of
// texture blocks, the time step, lines, keys, and a texture left as it was; at 64 x 48, the
// turned rectangles of a small grid against worked values (tests/worked_values_sources.py).
#include <algorithm>

#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

struct gen_head {
  int32_t pic1, pic2;
  float pos_x, pos_y;
  int32_t rot_time[3], rot_ang[3];
  int32_t rot_zrnd, rot_zpos;
  float points[2048][2];
  int32_t len_x, len_y, size_x, size_y, cross_x, cross_y;
};

constexpr int W = 1280, H = 720;

class Genetron : public Pictures {
 protected:
  image map{}, tex{}, third{};
  void SetUp() override {
    Pictures::SetUp();
    screen(W, H);
    for (image* p : {&map, &tex, &third}) img_alloc32(p, W, H);
    imgcache_add(&map, "map", "test");
    imgcache_add(&tex, "tex", "test");
    imgcache_add(&third, "third", "test");
  }
  void TearDown() override {
    Pictures::TearDown();
    for (image* p : {&map, &tex, &third}) img_free(p);
  }
  uint32_t* px(image& i) { return reinterpret_cast<uint32_t*>(i.pixels); }
  // A fresh row over map 0 and texture 1, on a black background, nothing turning.
  Row row() {
    Row g(genetron_proc, "genetron", &frame);
    g.send(SRC_MSG_POOL_READY);
    g.reset();
    g.load("pic1,0");
    g.load("pic2,1");
    return g;
  }
  int count(uint32_t v) const {
    int n = 0;
    for (int i = 0; i < W * H; ++i) n += (frame[size_t(i)] & 0xFFFFFFu) == v;
    return n;
  }
};

TEST_F(Genetron, SampleGridIsThirteenBySix) {
  // Only the grid points carry bytes: blue 128, green 0, red 1 gives a 9 x 9 rectangle moved
  // 128 rows down; the texture is black, so no block row.
  const int xs[13] = {0, 106, 212, 318, 424, 530, 636, 742, 848, 954, 1060, 1166, 1272};
  const int ys[6] = {0, 120, 240, 360, 480, 600};
  for (int y : ys)
    for (int x : xs) px(map)[y * W + x] = 0x00010080u;
  Row g = row();
  g.render();
  for (int y : ys)
    for (int x : xs) {
      const int top = (y + 128) % H;
      EXPECT_EQ(frame[size_t(top) * W + x] & 0xFFFFFFu, 0x010080u) << x << "," << y;
      EXPECT_EQ(frame[size_t(top + 8) * W + x] & 0xFFFFFFu, 0x010080u) << x << "," << y;
    }
  // 72 whole 9 x 9 rectangles and six at the right edge cut to 8 columns.
  EXPECT_EQ(count(0x010080u), 72 * 81 + 6 * 8 * 9);
  // An all-zero map draws nothing.
  std::fill(px(map), px(map) + W * H, 0u);
  g.render();
  EXPECT_EQ(count(0), W * H);
}

TEST_F(Genetron, WhiteTextureRowAndFourthBytesKept) {
  for (int i = 0; i < W * H; ++i) px(tex)[i] = 0x37FFFFFFu, px(map)[i] = 0;
  Row g = row();
  for (const char* l : {"len_x,1", "len_y,1", "pos_x,128", "pos_y,128", "alfa,255", "row_len,32", "row_wid,32",
                        "cross2_x,255", "cross2_y,255"})
    g.load(l);
  g.render();
  // One sample at (0, 0): 31 blocks of 31 x 31 laid to the right, one block size apart (the
  // sampling place stands still, so no block is cut at the texture's edge).
  EXPECT_EQ(count(0xFFFFFFu), 31 * 31 * 31);
  for (int y = 0; y < 31; ++y)
    for (int x = 31; x < 31 * 32; ++x) ASSERT_EQ(frame[size_t(y) * W + x] & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
  for (int k = 0; k < 9; ++k) {
    g.load("type," + std::to_string(k % 3));
    g.render();
  }
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(px(tex)[i] >> 24, 0x37u) << i;
}

TEST_F(Genetron, TimeStepLinesAndKeys) {
  Row g = row();
  g.as<gen_head>().pos_x = 1279.5f;
  g.as<gen_head>().cross_x = 1024;
  g.send(SRC_MSG_TICK, nullptr, nullptr, 0);
  EXPECT_EQ(g.as<gen_head>().pos_x, 1279.5f);
  g.send(SRC_MSG_TICK, nullptr, nullptr, 1);
  EXPECT_EQ(g.as<gen_head>().pos_x, 0.5f);
  g.load("pos_x,5000");
  EXPECT_EQ(g.as<gen_head>().pos_x, 1279.0f);
  g.load("rot_time1,10");
  EXPECT_EQ(g.as<gen_head>().rot_time[0], 250);
  g.load("scale,-3");
  const auto lines = g.save();
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[0], "pic1,map");
  EXPECT_EQ(lines[1], "pic2,tex");
  EXPECT_EQ(lines[20], "scale,0");
  EXPECT_EQ(lines[21], "pos_x,1279");
  EXPECT_EQ(lines.back(), "col_b,0");
  // Three pictures: Z from 0 gives -1 for both, X from 2 gives -4.
  g.load("pic1,0");
  g.key('Z');
  EXPECT_EQ(g.as<gen_head>().pic1, -1);
  EXPECT_EQ(g.as<gen_head>().pic2, -1);
  g.load("pic1,2");
  g.key('X');
  EXPECT_EQ(g.as<gen_head>().pic1, -4);
  EXPECT_EQ(g.as<gen_head>().pic2, -4);
  g.key('3');
  g.load("pic1,0");
  g.load("pic2,1");
  // Type 2 over the whole grid with the extremes of every setting.
  for (const char* l : {"len_x,64", "len_y,32", "pos_xspeed,512", "pos_yspeed,-512", "rot_ang1,256",
                        "rot_ang2,-256", "rot_ang3,256", "scale,1024", "size_x,512", "size_y,512",
                        "cross3_x,-512", "cross3_y,512", "row_len,256", "row_wid,64"})
    g.load(l);
  for (int i = 0; i < W * H; ++i) px(map)[i] = pictest::pixel_of(i) | 0x80000000u;
  for (int i = 0; i < W * H; ++i) px(tex)[i] = pictest::pixel_of(i * 7);
  for (int k = 0; k < 3; ++k) {
    g.key(static_cast<uint8_t>('1' + k));
    eng_time_ms += 333;
    g.render();
  }
}
}  // namespace

namespace {
// With a texture of one colour the frame is drawn back to front; it must equal the forward
// drawing in every pixel, fourth bytes, kept frame and moved points included, frame after frame.
TEST_F(Genetron, OneColourTextureDrawnBackwardsAsForwards) {
  struct size_case {
    int w, h;
    std::vector<std::string> settings;
  };
  const std::vector<std::string> extremes = {
      "len_x,64",     "len_y,32",     "size_x,512",    "size_y,512",     "row_len,256", "row_wid,64",
      "rot_ang1,256", "rot_ang2,-256", "rot_ang3,200", "scale,1024",     "cross3_x,-512", "cross3_y,512",
      "cross2_x,100", "cross2_y,-300", "keep_bg,0",    "clear_bg,0",     "pos_xspeed,512", "pos_yspeed,-512"};
  const std::vector<std::string> stepping = {"row_len,200", "row_wid,40", "cross3_x,300", "cross3_y,77",
                                             "col_r,10",    "col_g,200",  "col_b,90",     "rot_ang1,90"};
  const std::vector<std::string> slow = {"alfa,3", "row_len,220", "cross3_y,-40", "cross3_x,-200", "keep_bg,0"};
  const std::vector<std::string> frame_sized = {"row_len,64", "row_wid,24", "cross3_y,77", "alfa,200", "rot_ang2,60"};
  const size_case cases[] = {
      {7, 5, extremes},    {7, 5, stepping},   {33, 17, extremes}, {33, 17, slow},   {67, 41, extremes},
      {67, 41, stepping},  {67, 41, slow},     {64, 9, extremes},  {1280, 720, {}}, {1280, 720, frame_sized},
  };
  const uint32_t colours[] = {0x37FFFFFFu, 0xC0204060u, 0x00000000u};
  for (const size_case& c : cases) {
    const size_t n = size_t(c.w) * c.h;
    screen(c.w, c.h);
    genetron_pool_release();
    for (image* p : {&map, &tex, &third}) {
      img_free(p);
      img_alloc32(p, c.w, c.h);
    }
    for (size_t i = 0; i < n; ++i) px(map)[i] = pictest::pixel_of(int64_t(i) * 3 + c.w) | 0x80000000u;
    for (uint32_t colour : colours) {
      // The frame-sized cases take the white texture only (they are slow under the sanitizers).
      if (c.w > 100 && colour != colours[0]) continue;
      std::fill(px(tex), px(tex) + n, colour);
      Row g = row();
      for (const std::string& l : c.settings) g.load(l);
      for (size_t i = 0; i < n; ++i) frame[i] = pictest::pixel_of(int64_t(i) + 5) | 0x5A000000u;
      for (size_t i = 0; i < n; ++i) keep[0][i] = pictest::pixel_of(int64_t(i) * 11) | 0x11000000u;
      for (int t = 0; t < 3; ++t) {
        const int t0 = eng_time_ms;
        const std::vector<uint8_t> params = g.params;
        const std::vector<uint32_t> before = frame, kept = keep[0];
        genetron_backfill = false;
        g.render();
        const std::vector<uint32_t> want = frame, want_kept = keep[0];
        const std::vector<uint8_t> want_params = g.params;
        g.params = params;
        frame = before;
        keep[0] = kept;
        eng_time_ms = t0;
        genetron_backfill = true;
        g.render();
        for (size_t i = 0; i < n; ++i)
          ASSERT_EQ(frame[i], want[i]) << c.w << "x" << c.h << " colour " << colour << " frame " << t << " pixel "
                                       << i % size_t(c.w) << "," << i / size_t(c.w);
        EXPECT_EQ(keep[0], want_kept);
        EXPECT_EQ(g.params, want_params);
        g.send(SRC_MSG_TICK, nullptr, nullptr, 3);
        eng_time_ms += 277;
      }
    }
  }
  genetron_backfill = true;
}
}  // namespace

namespace {
// The grid type turned in 3D, at 64 x 48 with a 2 x 2 grid (samples at x 0, 32 and y 0, 24)
// over a map of two colours: bytes (130, 0, 126) over the top-left and bottom-right quarters,
// (140, 1, 120) over the rest; a black texture lays no blocks. Each sample's rectangle, from
// tests/worked_values_sources.py (genetron_grid): displaced to px = (x + pos_x + ((a0 - 128) |
// a1 << 8)) mod 64, py = (pos_y + y + a1 - 128 + 256 a2) mod 48, sized w = (a0 + a1 + a2) x 32
// >> 9 and h = (a0 ^ a1 ^ a2) x 32 >> 9 (16 x 15), turned about y, x and z by rot_ang_k x 2 pi /
// 512 x sin(2 pi ((a_k + t) mod rot_time_k) / rot_time_k) with depth o mod 100 + 1 + rot_zpos,
// scaled by scale / 256 about the centre, then clipped. The turned point is noted beside it.
TEST_F(Genetron, GridRectanglesTurnByTheirMapBytesAndTheClock) {
  struct rect {
    int x0, y0, x1, y1;
    uint32_t colour;
  };
  struct grid_case {
    int32_t t;
    std::vector<std::string> lines;
    rect rects[4];
  };
  const std::vector<std::string> common = {"len_x,2",     "len_y,2",     "rot_zrnd,100", "rot_time1,1000",
                                           "rot_time2,1500", "rot_time3,2000"};
  const grid_case cases[] = {
      {700,
       {"rot_ang1,20", "rot_ang2,-24", "rot_ang3,25", "rot_zpos,0", "scale,256"},
       {{2, 21, 18, 36, 0x7E0082},     // turned -30.8406, -3.5682
        {43, 10, 59, 25, 0x78018C},    // turned 11.4617, -14.7324
        {17, 33, 33, 47, 0x78018C},    // turned -15.8619, 9.8763
        {38, 24, 54, 39, 0x7E0082}}},  // turned 6.3985, -0.9210
      {1234,
       {"rot_ang1,-10", "rot_ang2,12", "rot_ang3,256", "rot_zpos,16", "scale,200"},
       {{54, 24, 63, 39, 0x7E0082},    // turned 29.1907, 1.3503; cut at the right edge
        {21, 35, 37, 47, 0x78018C},    // turned -13.4614, 15.8488
        {37, 13, 53, 28, 0x78018C},    // turned 7.5393, -14.6007
        {20, 21, 36, 36, 0x7E0082}}},  // turned -15.4018, -3.4163
      {0,
       {"rot_ang1,0", "rot_ang2,0", "rot_ang3,0", "rot_zpos,0", "scale,256", "pos_x,5", "pos_y,3"},
       {{7, 19, 23, 34, 0x7E0082},     // not turned: the displaced place, -25, -5 from the centre
        {49, 20, 63, 35, 0x78018C},
        {17, 44, 33, 47, 0x78018C},
        {39, 43, 55, 47, 0x7E0082}}},
  };
  constexpr int w = 64, h = 48;
  screen(w, h);
  genetron_pool_release();
  for (image* p : {&map, &tex, &third}) {
    img_free(p);
    img_alloc32(p, w, h);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px(map)[y * w + x] = (x / 32 + y / 24) % 2 == 0 ? 0xFF7E0082u : 0xFF78018Cu;
  std::fill(px(tex), px(tex) + w * h, 0u);
  for (const grid_case& c : cases) {
    Row g = row();
    for (const std::string& l : common) g.load(l);
    for (const std::string& l : c.lines) g.load(l);
    eng_time_ms = c.t;
    g.render();
    std::vector<uint32_t> want(size_t(w) * h, 0u);
    for (const rect& r : c.rects)
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) want[size_t(y) * w + x] = r.colour;
    for (int i = 0; i < w * h; ++i)
      ASSERT_EQ(frame[size_t(i)] & 0xFFFFFFu, want[size_t(i)]) << i % w << "," << i / w << " t " << c.t;
  }
}
}  // namespace
