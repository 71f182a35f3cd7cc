// picmaze's slides, strips, keys and rings, and picwave's lines, keys, walk and overlay, on
// small frames with two numbered pictures; picwave's strips against worked values
// (tests/worked_values_sources.py).
#include "sources/pictures/picmaze.h"
#include "tests/line_cases.h"
#include "tests/pixels_fnv.h"
#include "tests/pictures/pic_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
using pictest::Pictures;
using pictest::Row;

using maze_slide = picmaze_slide;
using maze_params = picmaze_params;
struct wave_params {
  int32_t pic1, pic2;
  int32_t v[13];
  int32_t cros;
};

constexpr int W = 64, H = 48;
uint32_t first_px(int64_t i) { return pictest::pixel_of(i) | 0xFF000000u; }
uint32_t second_px(int64_t i) { return pictest::pixel_of(i + 100000) | 0xFF000000u; }

class MazeWave : public Pictures {
 protected:
  image one{}, two{};
  void SetUp() override {
    Pictures::SetUp();
    screen(W, H);
    img_alloc32(&one, W, H);
    img_alloc32(&two, W, H);
    auto* a = reinterpret_cast<uint32_t*>(one.pixels);
    auto* b = reinterpret_cast<uint32_t*>(two.pixels);
    for (int i = 0; i < W * H; ++i) a[i] = first_px(i), b[i] = second_px(i);
    imgcache_add(&one, "one", "test");
    imgcache_add(&two, "two", "test");
  }
  void TearDown() override {
    Pictures::TearDown();
    img_free(&one);
    img_free(&two);
  }
  uint32_t at(int x, int y) const { return frame[size_t(y) * W + x]; }
};

TEST_F(MazeWave, PicmazeResetStripsAndKeys) {
  Row m(picmaze_proc, "picmaze", &frame);
  m.send(SRC_MSG_POOL_READY);
  m.reset();
  maze_params& p = m.as<maze_params>();
  EXPECT_EQ(p.slides, 80);
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(p.keep_bg, 1);
  EXPECT_EQ(p.levels, 255);
  EXPECT_EQ(p.pic1, 0);
  EXPECT_EQ(p.pic2, 0);
  // Cross-fade 0: a horizontal run lays picture 1, a vertical run picture 2, from row y + 1.
  m.load("pic2,1");
  m.load("keep_bg,0");
  m.load("slides,2");
  m.load("v6,3");
  p.slide[0].cur_x = 10, p.slide[0].cur_y = 5, p.slide[0].dir = 0;
  p.slide[1].cur_x = 20, p.slide[1].cur_y = 30, p.slide[1].dir = 3;
  std::fill(frame.begin(), frame.end(), 7u);
  m.render();
  int changed = 0;
  for (int i = 0; i < W * H; ++i) changed += frame[size_t(i)] != 7u;
  EXPECT_EQ(changed, 6);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at(10, 5 + i) & 0xFFFFFFu, first_px((6 + i) * W + 10) & 0xFFFFFFu) << i;
    EXPECT_EQ(at(20 + i, 30) & 0xFFFFFFu, second_px(31 * W + 20 + i) & 0xFFFFFFu) << i;
  }
  // Z and X set both pictures; the keys cycle through the inputs.
  m.key('X');
  EXPECT_EQ(p.pic1, 1);
  EXPECT_EQ(p.pic2, 1);
  m.key('X');
  EXPECT_EQ(p.pic1, -4);
  EXPECT_EQ(p.pic2, -4);
  m.key('Z');
  EXPECT_EQ(p.pic1, 1);
  EXPECT_EQ(p.pic2, 1);
  m.key('Z', 1);
  EXPECT_EQ(p.pic1, 1);
  // Mixer input 2 is row 1's own: no strip.
  m.row = 1;
  m.load("pic1,-2");
  EXPECT_EQ(p.pic1, -2);
  std::fill(frame.begin(), frame.end(), 7u);
  m.render();
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(frame[size_t(i)], 7u) << i;
}

TEST_F(MazeWave, PicmazeSlidesStayInsideAndSlidesZeroKeepsLevels) {
  Row m(picmaze_proc, "picmaze", &frame);
  m.send(SRC_MSG_POOL_READY);
  eng_time_ms = 1000;
  m.reset();
  maze_params& p = m.as<maze_params>();
  m.load("slides,0");
  const maze_slide before = p.slide[200];
  for (int k = 0; k < 500; ++k) {
    eng_time_ms += 20;
    m.send(SRC_MSG_TICK, nullptr, nullptr, 20);
  }
  int moved = 0;
  for (const maze_slide& s : p.slide) {
    ASSERT_GE(s.cur_x, 0);
    ASSERT_LT(s.cur_x, W);
    ASSERT_GE(s.cur_y, 0);
    ASSERT_LT(s.cur_y, H);
    moved += s.start_x != 0 || s.start_y != 0;
  }
  EXPECT_GT(moved, 200);
  EXPECT_TRUE(before.cur_x != p.slide[200].cur_x || before.cur_y != p.slide[200].cur_y ||
              before.move_start_ms != p.slide[200].move_start_ms);
  // slides 0: only levels and keeping act.
  m.load("levels,128");
  for (int i = 0; i < W * H; ++i) keep[0][size_t(i)] = 0x00C86420u;
  m.render();
  for (int i = 0; i < W * H; ++i) {
    ASSERT_EQ(frame[size_t(i)] & 0xFFFFFFu, 0x00643210u) << i;
    ASSERT_EQ(keep[0][size_t(i)] & 0xFFFFFFu, 0x00643210u) << i;
  }
  // Either side of 255: below it every channel x levels / 256, at it the frame as it was.
  const struct {
    int32_t levels;
    uint32_t pixel;
  } sides[] = {{255, 0xC86420u}, {254, 0xC6631Fu}, {1, 0x000000u}};
  for (const auto& k : sides) {
    m.load(("levels," + std::to_string(k.levels)).c_str());
    for (int i = 0; i < W * H; ++i) keep[0][size_t(i)] = 0x00C86420u;
    m.render();
    EXPECT_EQ(frame[size_t(H / 2) * W + W / 2] & 0xFFFFFFu, k.pixel) << "levels " << k.levels;
  }
}

TEST_F(MazeWave, PicmazeZeroPeriodsAndWideRingsStayInBounds) {
  Row m(picmaze_proc, "picmaze", &frame);
  m.send(SRC_MSG_POOL_READY);
  m.reset();
  for (const char* l : {"v4,0", "v5,0", "v7,0", "v10,0", "v14,0", "v15,0", "v13,100000", "v16,100000",
                        "overlay,1", "slides,255", "v11,500"})
    m.load(l);
  for (int type = 0; type < 3; ++type) {
    m.load("type," + std::to_string(type));
    for (int k = 0; k < 3; ++k) {
      eng_time_ms += 20;
      m.send(SRC_MSG_TICK, nullptr, nullptr, 20);
      m.render();
    }
  }
  // Close slides under the strongest settings: rings of radius 0 or less are left out.
  m.load("type,0");
  maze_params& p = m.as<maze_params>();
  for (maze_slide& s : p.slide) s.cur_x = 3, s.cur_y = 3;
  m.render();
  // The buttons on the live block: with an empty list "next" keeps the value.
  picmaze_pool_release();
  picmaze_pic_step(1, 1);
  picmaze_pic_step(2, 0);
}

TEST_F(MazeWave, PicwaveLinesAndKeys) {
  Row w(picwave_proc, "picwave", &frame);
  w.send(SRC_MSG_POOL_READY);
  w.reset();
  const auto lines = w.save();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), "pic1,one");
  EXPECT_EQ(lines[1], "pic2,one");
  EXPECT_EQ(lines.back(), "col_b,255");
  for (const auto& l : lines) EXPECT_EQ(l.find("cros"), std::string::npos) << l;
  const testsup::line_value cases[] = {{"v13,200", 12, 128}, {"v10,-5000", 9, -2000}, {"v11,99", 10, 64},
                                        {"v5,-3", 4, 0}, {"v1,200000", 0, 100000}};
  testsup::expect_line_values(
      cases, [&](const char* l) { w.load(l); }, [&](int32_t i) { return w.as<wave_params>().v[i]; });
  w.load("pic1,1");
  w.key('X');
  EXPECT_EQ(w.as<wave_params>().pic1, -4);
  EXPECT_EQ(w.as<wave_params>().pic2, -4);
  w.key('W');
  EXPECT_EQ(w.as<wave_params>().pic1, -3);
  w.key('Q');
  w.key('Q');
  EXPECT_EQ(w.as<wave_params>().pic1, 1);
  w.load("pic2,nothing");
  EXPECT_EQ(w.as<wave_params>().pic2, -4);
}

TEST_F(MazeWave, PicwaveScreenHighPictureTwoTakesRowY) {
  Row w(picwave_proc, "picwave", &frame);
  w.send(SRC_MSG_POOL_READY);
  w.reset();
  // Opacity at its top: only picture 2 shows, unmoved.
  for (const char* l : {"pic1,0", "pic2,1", "keep_bg,0", "v9,0", "v5,64"}) w.load(l);
  w.as<wave_params>().cros = 255;
  for (int32_t t : {0, 777, 5000}) {
    eng_time_ms = t;
    std::fill(frame.begin(), frame.end(), 7u);
    w.render();
    int covered = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (at(x, y) == 7u) continue;
        ++covered;
        ASSERT_EQ(at(x, y) & 0xFFFFFFu, second_px(y * W + x) & 0xFFFFFFu) << x << "," << y << " t " << t;
      }
    EXPECT_GT(covered, W * H / 5) << t;
  }
  // Steps of 0 or 1 pixel still end the walk.
  for (const char* l : {"v5,0", "v5,1", "v4,0", "v1,0", "v6,0", "v7,0", "v8,0"}) {
    w.load(l);
    w.render();
  }
}

// The strip walk over two 64 x 56 pictures on the 64 x 48 frame (keep_bg off, over 0x203040),
// worked out in tests/worked_values_sources.py (picwave): steps of v5 / 2 (1 + wave(v4)) on
// phase A, a wrap past the picture's width moving the walk down, each strip from x - 20 on
// slid by d = v9 x wave(v6), taken from a row that waves by A = (56 - 48) / 4 on both phases,
// picture 2 blended at a = 100 + 100 wave(v1) + 27 + 27 sin(2 pi ((t mod 100) + 3y) / 100 + 3y)
// + cros (held in 0 .. 255) and picture 1 over it at 255 - a. The row table, the frame's hash
// and a few pixels are held.
TEST_F(MazeWave, PicwaveStripsFollowTheirWalk) {
  struct wave_case {
    std::vector<std::string> lines;
    int32_t cros, t;
    int32_t table[48];
    uint64_t hash;
    uint32_t probes[8][3];
  };
  const wave_case cases[] = {
      // d 4; the opacities run 120 .. 173.
      {{"v1,1000", "v2,5", "v3,10", "v4,700", "v5,60", "v6,7000", "v7,8000", "v8,8000", "v9,6"},
       20,
       1000,
       {2,  13, 3,  17, 8, 3, 18, 11, 5, 3,  22, 18, 14, 10, 7, 4,  2,  2, 3,  22, 20, 17, 15, 13,
        10, 8,  5,  3,  2, 3, 22, 19, 15, 10, 6, 3,  21, 15, 8, 3,  16, 5, 19, 6,  13, 23, 6,  8},
       0x0C9D1E14FCE73904ull,
       {{0, 0, 0x203040}, {5, 0, 0x5D4969}, {30, 7, 0xBC9968}, {63, 20, 0x203040},
        {12, 33, 0x203040}, {40, 47, 0x8749A1}, {20, 19, 0x203040}, {50, 2, 0xBD7889}}},
      // d 0; the opacities run 96 .. 149.
      {{"v1,1500", "v2,3", "v3,7", "v4,2000", "v5,64", "v6,500", "v7,3000", "v8,2500", "v9,30"},
       -90,
       250,
       {0,  17, 12, 7,  1, 0,  17, 11, 5, 0,  19, 13, 6, 0,  18, 11, 4,  0, 14, 7,  0, 15, 7, 0,
        14, 3,  20, 11, 1, 16, 3,  19, 4, 21, 5,  21, 5, 21, 5,  19, 3,  16, 2, 5,  18, 2, 5,  17},
       0xF6703CBC894540F1ull,
       {{0, 0, 0x325F58}, {5, 0, 0x42A7AF}, {30, 7, 0xBB3684}, {63, 20, 0x203040},
        {12, 33, 0x203040}, {40, 47, 0x203040}, {20, 19, 0x203040}, {50, 2, 0x203040}}},
      // d -28 pushes the strips' starts off the left edge; a held at 255 shows picture 2 alone.
      {{"v1,1500", "v2,3", "v3,7", "v4,2000", "v5,64", "v6,500", "v7,3000", "v8,2500", "v9,30"},
       60,
       400,
       {-14, 7,  6,  5,  4,  3,  1,   0,  -2, -3, -5, -6, -8,  -9, -11, -13, -14, -14, -14, -21, 7,  4,  2,   -1,
        -3,  -6, -8, -11, -14, -14, -21, 6, 2, -1, -5, -8, -12, -14, -21, 5,   1,   -3,  -8,  -12, -21, 6, 1, -4},
       0x1225D5518BDAB24Aull,
       {{0, 0, 0x35F9BC}, {5, 0, 0x4B5A31}, {30, 7, 0x203040}, {63, 20, 0x203040},
        {12, 33, 0x203040}, {40, 47, 0x203040}, {20, 19, 0x2F1810}, {50, 2, 0x203040}}},
  };
  image tall[2]{};
  for (int k = 0; k < 2; ++k) {
    img_alloc32(&tall[k], 64, 56);
    auto* px = reinterpret_cast<uint32_t*>(tall[k].pixels);
    for (int i = 0; i < 64 * 56; ++i) px[i] = pictest::pixel_of(i + 100000 * k) | 0xFF000000u;
    imgcache_add(&tall[k], k ? "tall2" : "tall1", "test");
  }
  Row w(picwave_proc, "picwave", &frame);
  w.send(SRC_MSG_POOL_READY);
  w.reset();
  for (const char* l : {"pic1,tall1", "pic2,tall2", "keep_bg,0"}) w.load(l);
  for (const wave_case& c : cases) {
    for (const std::string& l : c.lines) w.load(l);
    w.as<wave_params>().cros = c.cros;
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), 0x00203040u);
    w.render();
    const int32_t* table = picwave_row_table(w.params.data());
    for (int y = 0; y < H; ++y) EXPECT_EQ(table[y], c.table[y]) << "row " << y << " t " << c.t;
    std::vector<uint32_t> shown(frame.begin(), frame.begin() + W * H);
    for (uint32_t& v : shown) v &= 0xFFFFFFu;
    EXPECT_EQ(testsup::pixels_fnv(shown.data(), shown.size()), c.hash) << "t " << c.t;
    for (const auto& p : c.probes) EXPECT_EQ(at(int(p[0]), int(p[1])) & 0xFFFFFFu, p[2]) << p[0] << "," << p[1];
  }
  Pictures::release_pools();
  for (image& img : tall) img_free(&img);
}

TEST_F(MazeWave, PicwaveOverlayNeedsPolylines) {
  Row w(picwave_proc, "picwave", &frame);
  w.send(SRC_MSG_POOL_READY);
  w.reset();
  w.row = 1;
  for (const char* l : {"pic1,-2", "keep_bg,0", "overlay,1", "v11,0"}) w.load(l);
  std::fill(frame.begin(), frame.end(), 0u);
  w.render();
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(frame[size_t(i)], 0u) << i;
  w.load("v11,16");
  w.render();
  int lit = 0;
  for (int i = 0; i < W * H; ++i) lit += frame[size_t(i)] != 0u;
  EXPECT_GT(lit, 0);
}
}  // namespace
